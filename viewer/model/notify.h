// Message boxes of the viewer's model: one replaceable notifier, so that the
// application can show the texts in a window and tests can record them.
// Default: the title and text are written to standard error.
#pragma once

#include <functional>
#include <string>

namespace dvz {

// title may be empty (the application's own title is then used).
using Notifier = std::function<void(const std::string& title, const std::string& text)>;

// Shows one message through the notifier in force.
void notify(const std::string& text, const std::string& title = {});

// Installs a notifier (an empty one restores the default); returns the one
// that was in force.
Notifier setnotifier(Notifier notifier);

}  // namespace dvz
