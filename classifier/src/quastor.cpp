/*
 * Forwards the public calls to a FilterEngine held through a shared pointer. The engine's trace
 * lines go to standard output.
 */
#include "quastor.h"

#include <cstdint>
#include <iostream>
#include <limits>

#include "filter_engine.h"

Quastor::Quastor(const std::string& path) : engine_(std::make_shared<FilterEngine>(std::cout)) {
  if (!path.empty()) engine_->LoadTrainingData(path);
}

Quastor::~Quastor() = default;
// Copying copies the pointer, so both objects use one engine: training or settings changed through
// either show in both.
Quastor::Quastor(const Quastor& other) = default;
Quastor& Quastor::operator=(const Quastor& other) = default;

void Quastor::SetNonSpamBiasFactor(float factor) { engine_->SetNonSpamBiasFactor(factor); }

void Quastor::SetCombinationMax(unsigned long count) {
  // The count is 32 bits wide; a larger one means "all tokens" just as the largest 32-bit does.
  constexpr unsigned long kLargest = std::numeric_limits<std::uint32_t>::max();
  // Where unsigned long has 64 bits, a plain cast would turn 4294967296 into 0 and no token would
  // be combined; here it becomes 4294967295.
  engine_->SetCombinationMax(static_cast<std::uint32_t>(count < kLargest ? count : kLargest));
}

void Quastor::StartTraining() { engine_->StartTraining(); }
void Quastor::AddSpam(std::istream& message) { engine_->AddSpam(message); }
void Quastor::AddNonSpam(std::istream& message) { engine_->AddNonSpam(message); }
void Quastor::EndTraining() { engine_->EndTraining(); }
float Quastor::ProcessMail(std::istream& message) { return engine_->ProcessMail(message); }
void Quastor::SaveTrainingData(const std::string& path) { engine_->SaveTrainingData(path); }
void Quastor::LoadTrainingData(const std::string& path) { engine_->LoadTrainingData(path); }

void Quastor::Train(const std::string& spamPath, const std::string& nonSpamPath) {
  engine_->Train(spamPath, nonSpamPath);
}
