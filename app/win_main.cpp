/*
 * Starts the program, runs its frame loop and ends the run. WinMain reads the display properties
 * first, because InitInstance sizes the window by them, and creating the window already runs
 * WndProc, which initialises the effect. Each pass of the loop empties the message queue, then
 * takes at most one step of gHeatEffect, the object WndProc feeds with pen input. The report and
 * the about box follow the loop.
 */
#include "app/win_main.h"

#include "app/about_box.h"
#include "app/program_resources.h"
#include "app/run_info.h"
#include "app/step_timer.h"
#include "app/window_proc.h"
#include "diag/last_error_report.h"
#include "diag/profile_markers.h"
#include "effect/heat_effect.h"
#include "platform/counter.h"
#include "platform/display_support.h"
#include "platform/gx.h"
#include "platform/last_error.h"
#include "platform/win_api.h"

namespace {

constexpr int kResourceTextSize = 100;

std::int64_t ReadCounter()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

}  // namespace

ATOM RegisterWindowClass(HINSTANCE instance, LPCWSTR className)
{
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    return RegisterClassW(&windowClass);
}

bool InitInstance(HINSTANCE instance, int showCommand)
{
    WCHAR className[kResourceTextSize] = {};
    WCHAR title[kResourceTextSize] = {};
    LoadStringW(instance, IDS_WINDOW_CLASS, className, kResourceTextSize);
    LoadStringW(instance, IDS_APP_TITLE, title, kResourceTextSize);

    // Class name and title together identify a running instance; it is brought forward and this
    // start gives up before making a window.
    if (HWND running = FindWindowW(className, title); running != nullptr) {
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(running) | 1u));
        return false;
    }

    RegisterWindowClass(instance, className);
    HWND window = CreateWindowExW(0, className, title, WS_VISIBLE, 0, 0, static_cast<int>(gDisplayProps.cxWidth),
                                  static_cast<int>(gDisplayProps.cyHeight), nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return false;

    ShowWindow(window, showCommand);
    UpdateWindow(window);

    // Cleared so that an error left by an earlier call cannot appear in the report below.
    SetLastError(0);
    if (GXOpenDisplay(window, GX_FULLSCREEN) != 0) return true;
    ReportLastError();
    return false;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    gDisplayProps = GXGetDisplayProperties();
    // False also covers an instance that is already running, so the result is 0, not an error.
    if (!InitInstance(instance, showCommand)) return 0;

    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));

    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    cStepTimer timer;
    timer.Start(frequency.QuadPart, ReadCounter());
    int frames = 0;

    // No step has run here, so the report gets zero time and frames, for which FormatRunInfo gives
    // a rate of 0.
    if (!IsDisplaySupported()) {
        nubilo::app::ShowUnsupportedDisplayMessage();
        WriteRunInfo(u"RunInfo.txt", 0.0f, 0);
        return 0;
    }

    MSG message{};
    bool messageTaken = false;
    bool quit = false;
    while (!quit) {
        if (gHeatEffect.mQuitRequested) break;

        // Emptied before the step, so that waiting pen input reaches the effect ahead of Update.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            messageTaken = true;
            if (message.message == WM_QUIT) {
                quit = true;
                break;
            }
            // Nonzero means the key was an accelerator and its command has been sent; dispatching
            // it too would handle the key twice.
            if (TranslateAcceleratorW(message.hwnd, accelerators, &message) == 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // The inner break leaves only the message loop; this one prevents a step after WndProc has
        // closed the display.
        if (quit) break;

        if (timer.Pass(ReadCounter(), kFrameStep)) {
            const float step = cStepTimer::StepSeconds(kFrameStep);
            nubilo::diag::ProfileFrameBegin();
            // Undoes StepSeconds' factor of 2^-12: a kFrameStep of 128 would give 0.03125 seconds
            // and then 128 again.
            gHeatEffect.Update(static_cast<std::int32_t>(step * 4096.0f));
            gHeatEffect.Render();
            nubilo::diag::ProfileFrameEnd();
            ++frames;
        }
    }
    nubilo::diag::ProfileReportAtExit();

    WriteRunInfo(u"RunInfo.txt", timer.TotalSeconds(), frames);
    nubilo::app::ShowAboutBox();
    // After WM_QUIT, wParam is the code given to PostQuitMessage, 0 in WndProc.
    return messageTaken ? static_cast<int>(message.wParam) : 0;
}
