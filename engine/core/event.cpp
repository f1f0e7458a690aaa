/*
 * Turns a captured handler exception into one log line, rethrowing it locally so that the catch
 * clauses can sort it by type.
 */
#include "engine/core/event.h"

#include <stdexcept>

#include "engine/core/log.h"

namespace engine {

void ReportEventHandlerFailure(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Logf("[ENGINE] event handler failed: {}", e.what());
  } catch (...) {
    Log("[ENGINE] event handler failed: unknown error");
  }
}

}  // namespace engine
