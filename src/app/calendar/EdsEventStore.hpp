// The user's calendars from Evolution Data Server: the enabled calendar sources of its
// registry, each day's events with recurrences expanded, and each source's colour.
#pragma once

#include <memory>

#include "app/calendar/EventStore.hpp"

namespace quorvant::app {

std::shared_ptr<EventStore> evolutionEventStore();

}  // namespace quorvant::app
