/*
 * Exchanges messages with the viewer through window messages, turning calls from Windows into a
 * queue the program can wait on. SetUp makes the reply window, OpenRequestSide finds the viewer's
 * window, and Send then delivers to it. Replies reach WindowProc only while the thread that made
 * the reply window lets sent messages in, which WaitForMessage and DiscardPending do; WindowProc
 * puts them in inbox_, from where they are taken in order of arrival. All calls on one channel
 * therefore belong on one thread.
 */
#include "help/win/copydata_channel.h"

#ifdef _WIN32

#include <algorithm>

#include "help/help_protocol.h"
#include "platform/win/windows_text.h"

namespace orvel::help {

bool RegisterChannelWindowClass() {
    // The static runs the registration once and keeps its result, a failure included. A class that
    // already exists counts as success.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kChannelWindowClass;
        return ::RegisterClassExW(&windowClass) != 0 ||
               ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

HWND FindChannelWindow(const std::wstring& title) {
    // FindWindowW sees only top-level windows, so message-only ones need the second search below
    // HWND_MESSAGE.
    if (HWND window = ::FindWindowW(kChannelWindowClass, title.c_str())) {
        return window;
    }
    return ::FindWindowExW(HWND_MESSAGE, nullptr, kChannelWindowClass, title.c_str());
}

HWND CreateChannelWindow(const std::wstring& title, WNDPROC procedure, void* data) {
    if (!RegisterChannelWindowClass()) {
        return nullptr;
    }
    HWND window = ::CreateWindowExW(0, kChannelWindowClass, title.c_str(), WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // The class itself has only the default procedure, so each window gets its own here. The user
    // data is set first: once the procedure is in place, a message may need it.
    if (window) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    }
    return window;
}

void SendCopyData(HWND window, std::span<const std::uint8_t> bytes) {
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = const_cast<std::uint8_t*>(bytes.data());
    ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

CopyDataChannel::CopyDataChannel() {
    RegisterChannelWindowClass();
}

CopyDataChannel::~CopyDataChannel() {
    DestroyReplyWindow();
}

// Clearing the handle makes a second call harmless. Windows lets only the thread that created a
// window destroy it.
void CopyDataChannel::DestroyReplyWindow() {
    if (reply_) {
        ::DestroyWindow(reply_);
        reply_ = nullptr;
    }
}

LRESULT CALLBACK CopyDataChannel::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_COPYDATA) {
        // The user data holds the channel's address, so the window must be gone before the channel
        // is; the destructor sees to that.
        auto* self = reinterpret_cast<CopyDataChannel*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (self && data) {
            // Only what a reply can hold, and the byte that tells a longer
            // message is no reply.
            const auto* bytes = static_cast<const std::uint8_t*>(data->lpData);
            const std::size_t size = std::min<std::size_t>(data->cbData, kReplySize + 1);
            // The bytes are copied because the sender's data is valid only during this call. A
            // null pointer gives an empty message, which is still queued.
            self->inbox_.emplace_back(bytes, bytes + (bytes ? size : 0));
            return TRUE;
        }
        return FALSE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool CopyDataChannel::RequestEndpointExists(const std::string& name) {
    return FindChannelWindow(win::WideFromUtf8(name)) != nullptr;
}

std::optional<std::string> CopyDataChannel::SetUp(const std::string& name) {
    // The old window goes before the queue is cleared, so no late reply to the earlier endpoint
    // can slip in between. With request_ reset, Send returns false until OpenRequestSide finds the
    // new window.
    DestroyReplyWindow();
    inbox_.clear();
    requestTitle_ = win::WideFromUtf8(name);
    request_ = nullptr;
    reply_ = CreateChannelWindow(win::WideFromUtf8(ReplyEndpointName(name)), &WindowProc, this);
    return std::nullopt;
}

bool CopyDataChannel::OpenRequestSide() {
    request_ = requestTitle_.empty() ? nullptr : FindChannelWindow(requestTitle_);
    return request_ != nullptr;
}

bool CopyDataChannel::RequestSideOpen() const {
    // The handle may outlive the viewer's window, so it is checked again on each call.
    return request_ != nullptr && ::IsWindow(request_);
}

bool CopyDataChannel::Send(std::span<const std::uint8_t> bytes) {
    if (!RequestSideOpen()) {
        return false;
    }
    // The viewer may bring its window to the front: it shows what the user
    // asked for with F1, and Windows lets only the foreground process do so.
    DWORD viewer = 0;
    if (::GetWindowThreadProcessId(request_, &viewer) != 0) {
        ::AllowSetForegroundWindow(viewer);
    }
    // Sent, not posted: returns once the viewer's window procedure has it.
    SendCopyData(request_, bytes);
    return true;
}

std::optional<std::vector<std::uint8_t>> CopyDataChannel::WaitForMessage(
    std::chrono::milliseconds timeout) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    while (true) {
        // Messages sent to this thread's windows are delivered here.
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        // The queue is looked at before the clock, so a timeout of zero still returns a message
        // that had already arrived.
        if (!inbox_.empty()) {
            std::vector<std::uint8_t> bytes = std::move(inbox_.front());
            inbox_.pop_front();
            return bytes;
        }
        const ULONGLONG now = ::GetTickCount64();
        // This test must precede the subtraction below, which is unsigned and would wrap. With a
        // deadline at tick 1200 and a wake-up at 1050 for nothing queued, the next wait is 150 ms.
        if (now >= deadline) {
            return std::nullopt;
        }
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now),
                                      QS_SENDMESSAGE, 0);
    }
}

void CopyDataChannel::DiscardPending() {
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    // Cleared after the peek, so messages that were still waiting to be delivered are dropped too.
    inbox_.clear();
}

std::unique_ptr<HelpChannel> MakePlatformHelpChannel() {
    return std::make_unique<CopyDataChannel>();
}

}  // namespace orvel::help

#endif  // _WIN32
