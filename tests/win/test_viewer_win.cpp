// A stand-in for the help viewer on Windows, started by the connector under
// test as "lhelp --ipcname N". It opens a hidden window of the channel's class
// titled N, checks every record it receives by WM_COPYDATA, and answers on
// the window N + "client" as the test tells it. No Qt: it speaks the channel
// with the Win32 calls a real viewer uses.
//
// The test talks to it through the folder named by ORVEL_TEST_VIEWER_DIR,
// exactly as with the viewer of tests/help:
//   viewer.log     written: "start PID NAME", then "request ok|bad" per record
//                  and "reply CODE" as each reply goes out
//   requests.bin   written: each record received, after its 32-bit length
//   reply          read at each request: "CODE", "CODE DELAY_MS" or "never"
//                  (no file: 3, success)
//   quit           when it appears the viewer closes its window and ends
// and at start through the environment:
//   ORVEL_TEST_VIEWER_OPEN      "never", or the delay in ms before opening
//   ORVEL_TEST_VIEWER_REQUESTS  end after answering this many requests
// It ends by itself after 60 s at the latest.
#include <windows.h>
// windows.h comes first.
#include <shellapi.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help/help_protocol.h"
#include "help/win/copydata_channel.h"

using namespace orvel::help;
namespace fs = std::filesystem;

namespace {

constexpr UINT_PTR kWatchTimer = 1;  // looks for "quit" and the end of the lifetime
constexpr UINT_PTR kDelayTimer = 2;  // a reply held back for its delay
constexpr UINT kSendReply = WM_APP + 1;
constexpr ULONGLONG kLifetimeMs = 60000;

fs::path g_dir;
std::wstring g_replyTitle;
ULONGLONG g_started = 0;
int g_answersLeft = -1;
std::uint32_t g_delayedCode = 0;

std::string Environment(const wchar_t* name) {
    wchar_t value[512] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 512);
    if (length == 0 || length >= 512) {
        return {};
    }
    return fs::path(value).string();
}

void Log(const std::string& line) {
    std::ofstream(g_dir / "viewer.log", std::ios::app | std::ios::binary) << line << '\n';
}

void Record(const std::uint8_t* bytes, std::size_t size) {
    std::ofstream out(g_dir / "requests.bin", std::ios::app | std::ios::binary);
    const auto length = EncodeReply(static_cast<std::uint32_t>(size));
    out.write(reinterpret_cast<const char*>(length.data()), length.size());
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

std::string ReadControl(const char* name) {
    std::ifstream in(g_dir / name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool QuitAsked() {
    std::error_code ec;
    return fs::exists(g_dir / "quit", ec) || ::GetTickCount64() - g_started > kLifetimeMs;
}

// Sleeps for ms, or until the test asks to quit.
bool Pause(ULONGLONG ms) {
    const ULONGLONG until = ::GetTickCount64() + ms;
    while (::GetTickCount64() < until) {
        if (QuitAsked()) {
            return false;
        }
        ::Sleep(20);
    }
    return true;
}

HWND FindReplyWindow() {
    if (HWND window = ::FindWindowW(kChannelWindowClass, g_replyTitle.c_str())) {
        return window;
    }
    return ::FindWindowExW(HWND_MESSAGE, nullptr, kChannelWindowClass, g_replyTitle.c_str());
}

void SendReply(std::uint32_t code) {
    auto bytes = EncodeReply(code);
    COPYDATASTRUCT data{};
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.data();
    Log("reply " + std::to_string(code));
    if (HWND reply = FindReplyWindow()) {
        ::SendMessageW(reply, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    if (g_answersLeft > 0 && --g_answersLeft == 0) {
        ::PostQuitMessage(0);
    }
}

// One request: recorded, checked, and answered from the message loop (the
// program's SendMessage has returned by then, as with a real viewer).
void Receive(HWND window, const COPYDATASTRUCT& data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data.lpData);
    Record(bytes, data.cbData);
    const auto request = ParseRequestRecord(std::span(bytes, data.cbData));
    const bool good =
        request && request->type == kRequestShowUrl && fs::path(request->fileName).is_absolute();
    Log(good ? "request ok" : "request bad");

    const std::string reply = ReadControl("reply");
    if (reply == "never") {
        return;
    }
    std::istringstream parts(reply);
    unsigned long long code = 3;
    unsigned delay = 0;
    if (!reply.empty()) {
        parts >> code >> delay;
    }
    const auto answer =
        good ? static_cast<std::uint32_t>(code) : static_cast<std::uint32_t>(ReplyCode::Error);
    if (delay > 0) {
        g_delayedCode = answer;
        ::SetTimer(window, kDelayTimer, delay, nullptr);
    } else {
        ::PostMessageW(window, kSendReply, answer, 0);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA:
            Receive(window, *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            return TRUE;
        case kSendReply:
            SendReply(static_cast<std::uint32_t>(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == kDelayTimer) {
                ::KillTimer(window, kDelayTimer);
                SendReply(g_delayedCode);
            } else if (QuitAsked()) {
                ::PostQuitMessage(0);
            }
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int main() {
    g_started = ::GetTickCount64();
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::wstring name;
    for (int i = 1; argv != nullptr && i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"--ipcname") {
            name = argv[i + 1];
        }
    }
    ::LocalFree(argv);
    if (name.empty()) {
        std::fputs("usage: lhelp --ipcname NAME\n", stderr);
        return 2;
    }
    g_dir = fs::path(Environment(L"ORVEL_TEST_VIEWER_DIR"));
    g_replyTitle = name + L"client";
    Log("start " + std::to_string(::GetCurrentProcessId()) + ' ' + fs::path(name).string());

    const std::string open = Environment(L"ORVEL_TEST_VIEWER_OPEN");
    if (open == "never") {
        Pause(kLifetimeMs);
        return 0;
    }
    if (!Pause(open.empty() ? 0 : std::stoull(open))) {
        return 0;
    }
    const std::string limit = Environment(L"ORVEL_TEST_VIEWER_REQUESTS");
    g_answersLeft = limit.empty() ? -1 : std::stoi(limit);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kChannelWindowClass;
    ::RegisterClassExW(&windowClass);
    HWND window = ::CreateWindowExW(0, kChannelWindowClass, name.c_str(), WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        Log("window failed");
        return 1;
    }
    ::SetTimer(window, kWatchTimer, 20, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DestroyWindow(window);
    Log("end");
    return 0;
}
