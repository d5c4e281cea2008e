// The annotation editor's one set of workers, apart from its windows and its model, which both
// hand work to it.
#include "app/annotate/Work.hpp"

namespace quorvant::app::annotate {

windowkit::ModuleWorkers& workers() {
    static windowkit::ModuleWorkers shared;
    return shared;
}

}  // namespace quorvant::app::annotate
