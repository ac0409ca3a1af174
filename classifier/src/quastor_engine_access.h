// QuastorEngineAccess: how the library's own functions beside the class reach its engine.
#ifndef QUASTOR_ENGINE_ACCESS_H
#define QUASTOR_ENGINE_ACCESS_H

#include "filter_engine.h"
#include "quastor.h"

struct QuastorEngineAccess {
  static FilterEngine& Of(const Quastor& filter) { return *filter.engine_; }
};

#endif  // QUASTOR_ENGINE_ACCESS_H
