#pragma once
// GoogleTest 1.12 builds its thread hand-off on std::mutex, which mingw-w64's win32 thread model lacks.
// This gives it the same class on a Windows event; it is force-included ahead of gtest in Windows builds.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace testing::internal {
class Notification {
  public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    ~Notification() { CloseHandle(event_); }
    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

  private:
    HANDLE event_;
};
} // namespace testing::internal
#define GTEST_HAS_NOTIFICATION_ 1
