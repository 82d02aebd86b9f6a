/*
 * Receives records in a window procedure and answers them later from a queue. WM_COPYDATA only
 * copies the record into waiting_ and posts kAnswerWaiting; when that message is dispatched,
 * AnswerWaiting runs the handler and sends each reply to the client's window. All of this happens
 * on the thread that owns the window, so the queue needs no lock.
 */
#include "lhelp/win/copydata_viewer_endpoint.h"

#ifdef _WIN32

#include "help/help_protocol.h"
#include "help/win/copydata_channel.h"
#include "platform/win/windows_text.h"

namespace orvel::help {

namespace {

// Posted to the endpoint's own window: answer the records that have come.
constexpr UINT kAnswerWaiting = WM_APP + 1;
// A record is 1036 bytes; anything far larger is no request of the program's.
constexpr DWORD kMessageSizeLimit = 64 * 1024;

}  // namespace

CopyDataViewerEndpoint::~CopyDataViewerEndpoint() {
    Close();
}

bool CopyDataViewerEndpoint::Open(const std::string& name, RequestHandler handler) {
    Close();
    window_ = CreateChannelWindow(win::WideFromUtf8(name), &WindowProc, this);
    if (!window_) {
        return false;
    }
    handler_ = std::move(handler);
    replyTitle_ = win::WideFromUtf8(ReplyEndpointName(name));
    return true;
}

void CopyDataViewerEndpoint::Close() {
    // The window goes with its title, so the program starts a new viewer.
    if (window_) {
        ::DestroyWindow(window_);
        // Open and the destructor both call Close, so a repeated call must find no window to
        // destroy. Records still waiting are dropped unanswered.
        window_ = nullptr;
    }
    waiting_.clear();
}

LRESULT CALLBACK CopyDataViewerEndpoint::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    auto* self =
        reinterpret_cast<CopyDataViewerEndpoint*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // An empty record may come with a null pointer; it is queued like the others and left to
        // the handler to judge.
        if (!data || data->cbData > kMessageSizeLimit || (data->cbData > 0 && !data->lpData)) {
            return FALSE;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(data->lpData);
        // The sender's data is valid only while this message is being handled, hence the copy.
        self->waiting_.emplace_back(bytes, bytes + data->cbData);
        ::PostMessageW(window, kAnswerWaiting, 0, 0);
        return TRUE;
    }
    if (message == kAnswerWaiting && self) {
        self->AnswerWaiting();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void CopyDataViewerEndpoint::AnswerWaiting() {
    // One pass empties the queue, so the messages posted for the other records may find nothing
    // left to do.
    while (!waiting_.empty() && handler_) {
        // Taken off the queue before the handler runs: should the handler dispatch messages and
        // come back in here, the same record is not answered twice.
        const std::vector<std::uint8_t> message = std::move(waiting_.front());
        waiting_.pop_front();
        const auto reply = EncodeReply(handler_(message));
        // Looked up for each reply, as the client's window may have gone meanwhile; the reply is
        // then dropped.
        if (HWND client = FindChannelWindow(replyTitle_)) {
            SendCopyData(client, reply);
        }
    }
}

std::unique_ptr<ViewerEndpoint> MakePlatformViewerEndpoint() {
    return std::make_unique<CopyDataViewerEndpoint>();
}

}  // namespace orvel::help

#endif  // _WIN32
