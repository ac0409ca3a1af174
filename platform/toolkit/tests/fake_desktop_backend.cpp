// A stand-in for the desktop back end's library, for the loader's tests: its back end
// measures every font as 9 by 18, and it makes none when FAKE_DESKTOP_FAILS is set.
#include <cstdlib>
#include <memory>
#include <string>

#include "backend.h"

namespace {

class FakeDesktop final : public toolkit::Backend {
 public:
  toolkit::FontMetrics MeasureFont(const std::string&, int) override { return {9, 18}; }
  RECT Screen() override { return {0, 0, 1920, 1080}; }
  std::unique_ptr<toolkit::DialogView> CreateView(HWND, const DialogTemplate&, bool) override {
    return nullptr;
  }
  int ShowMessageBox(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
  void ShowCursor(int) override {}
  HWND InterruptTarget() override { return nullptr; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) toolkit::Backend* CorvaneCreateDesktopBackend() {
  if (std::getenv("FAKE_DESKTOP_FAILS") != nullptr) return nullptr;
  return new FakeDesktop;
}
