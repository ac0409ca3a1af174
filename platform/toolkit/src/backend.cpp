#include "backend.h"

#include "console_backend.h"

namespace toolkit {
namespace {

std::unique_ptr<Backend>& Chosen() {
  // Never destroyed: views of windows still open at exit refer to it.
  static auto* chosen = new std::unique_ptr<Backend>;
  return *chosen;
}

// A desktop back end goes first here, taken when it is built and a display is present.
std::unique_ptr<Backend> ChooseBackend() { return std::make_unique<ConsoleBackend>(); }

}  // namespace

Backend& CurrentBackend() {
  if (!Chosen()) Chosen() = ChooseBackend();
  return *Chosen();
}

void SetBackendForTesting(std::unique_ptr<Backend> backend) { Chosen() = std::move(backend); }

}  // namespace toolkit
