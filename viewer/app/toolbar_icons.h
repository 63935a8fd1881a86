// The pictures of the tool-bar buttons, 16 by 15 pixels: the style's own
// open and save pictures with a small badge, and simple drawn glyphs for the
// rest. Reads nothing but the style it is given.
#pragma once

#include <QIcon>
#include <QSize>

class QStyle;

namespace dvz {

constexpr QSize TOOLBAR_ICON_SIZE(16, 15);

// The picture of a tool-bar command; a null icon for any other command.
QIcon ToolBarIcon(int id, const QStyle& style);

}  // namespace dvz
