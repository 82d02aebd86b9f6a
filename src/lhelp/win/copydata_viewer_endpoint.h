// The viewer's endpoint on Windows: a hidden window of the shared class
// titled N that takes each record as one WM_COPYDATA, and the reply code sent
// the same way to the program's window N + "client". A record is answered
// from the viewer's message loop, after the program's SendMessage has
// returned, so the program never waits while the viewer draws the page. No
// Qt here: Qt's event loop on Windows dispatches the window's messages.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "lhelp/viewer_endpoint.h"

namespace orvel::help {

class CopyDataViewerEndpoint : public ViewerEndpoint {
  public:
    CopyDataViewerEndpoint() = default;
    ~CopyDataViewerEndpoint() override;
    CopyDataViewerEndpoint(const CopyDataViewerEndpoint&) = delete;
    CopyDataViewerEndpoint& operator=(const CopyDataViewerEndpoint&) = delete;

    bool Open(const std::string& name, RequestHandler handler) override;
    void Close() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void AnswerWaiting();

    HWND window_ = nullptr;
    RequestHandler handler_;
    std::wstring replyTitle_;
    std::deque<std::vector<std::uint8_t>> waiting_;
};

}  // namespace orvel::help

#endif  // _WIN32
