// The probe family: two tools declared like any heavy family's, whose work lives in modules, so
// the loading contract can be tried through a built program.
#pragma once

#include "core/module/ModuleTool.hpp"

namespace quorvant::probe {

// Work in libquorvant-probe.so: "echo" answers "<mode>:<text>", "fail" throws, "lacking" finds a
// model missing; "stray" reads "prefix" as "echo" does, though it is declared for "echo" alone.
class ProbeTool : public ModuleTool {
  public:
    ProbeTool();
};

// Work in libquorvant-probegap.so, which needs a library that is not installed.
class ProbeGapTool : public ModuleTool {
  public:
    ProbeGapTool();
};

}  // namespace quorvant::probe
