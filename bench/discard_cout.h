// Sends std::cout nowhere while it lives: the classifier writes a trace line per combined
// token, which a measurement must not pay a terminal for.
#ifndef BENCH_DISCARD_COUT_H
#define BENCH_DISCARD_COUT_H

#include <fstream>
#include <iostream>

class DiscardCout {
 public:
  DiscardCout() : saved_(std::cout.rdbuf(sink_.rdbuf())) {}
  ~DiscardCout() { std::cout.rdbuf(saved_); }
  DiscardCout(const DiscardCout&) = delete;
  DiscardCout& operator=(const DiscardCout&) = delete;

 private:
  std::ofstream sink_{"/dev/null"};
  std::streambuf* saved_;
};

#endif  // BENCH_DISCARD_COUT_H
