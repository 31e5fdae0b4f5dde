// MessageThreadRest where the framework's message loop already waits for its events.
#include "core/MessageThreadRest.h"

#if ! defined(__linux__)
namespace tamo::core
{
std::shared_ptr<void> MessageThreadRest::hold() { return {}; }
} // namespace tamo::core
#endif
