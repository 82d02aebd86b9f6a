// The help channel on Windows: hidden windows of one class shared with the
// viewer, and WM_COPYDATA. The viewer's request window is titled N, the
// program's reply window N + "client". A request is sent (not posted) with
// data identifier 0 and an empty sender; a reply is any copy-data message
// that reaches the reply window.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <deque>

#include "help/help_channel.h"

namespace orvel::help {

// The window class the program and the viewer share.
inline constexpr const wchar_t* kChannelWindowClass = L"OrvelHelpChannel";

// Registers the shared class once a process (each window of it then gets a
// window procedure of its own); whether it is there.
bool RegisterChannelWindowClass();
// The window of the shared class titled title: a hidden top-level window or
// a message-only one. Null when there is none.
HWND FindChannelWindow(const std::wstring& title);
// A hidden window of the shared class titled title whose messages go to
// procedure, with data kept in its user data; null when it cannot be made.
HWND CreateChannelWindow(const std::wstring& title, WNDPROC procedure, void* data);
// Sends bytes to window as one WM_COPYDATA, data identifier 0, no sender;
// returns once the window's procedure has taken them.
void SendCopyData(HWND window, std::span<const std::uint8_t> bytes);

class CopyDataChannel : public HelpChannel {
  public:
    CopyDataChannel();
    ~CopyDataChannel() override;
    CopyDataChannel(const CopyDataChannel&) = delete;
    CopyDataChannel& operator=(const CopyDataChannel&) = delete;

    bool RequestEndpointExists(const std::string& name) override;
    std::optional<std::string> SetUp(const std::string& name) override;
    bool OpenRequestSide() override;
    bool RequestSideOpen() const override;
    bool Send(std::span<const std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> WaitForMessage(
        std::chrono::milliseconds timeout) override;
    void DiscardPending() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void DestroyReplyWindow();

    HWND reply_ = nullptr;
    HWND request_ = nullptr;
    std::wstring requestTitle_;
    std::deque<std::vector<std::uint8_t>> inbox_;
};

}  // namespace orvel::help

#endif  // _WIN32
