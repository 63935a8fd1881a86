#include "app/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QStyle>

#include <array>
#include <initializer_list>

#include "app/command_table.h"

namespace dvz {

namespace {

const QColor INK(40, 40, 40);
const QColor PRIMARY(30, 90, 200);    // badge of the primary map
const QColor SECONDARY(200, 60, 40);  // badge of the secondary map
const QColor PEAK(250, 215, 0);       // peaks are yellow spheres in the scene
const QColor PLUS(30, 150, 40);

QPixmap canvas() {
  QPixmap pixmap(TOOLBAR_ICON_SIZE);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A small pixel pattern with its top left corner at (x, y), 'X' in ink and
// 'o' in fill; crisp at this size where a font would blur.
void pattern(QPainter& p, int x, int y, std::initializer_list<const char*> rows, const QColor& ink,
             const QColor& fill = Qt::transparent) {
  for (const char* row : rows) {
    for (int i = 0; row[i] != '\0'; ++i) {
      if (row[i] == 'X') p.fillRect(x + i, y, 1, 1, ink);
      if (row[i] == 'o') p.fillRect(x + i, y, 1, 1, fill);
    }
    ++y;
  }
}

// A shaded ball, lit from the upper left.
void ball(QPainter& p, QPointF centre, double radius, const QColor& colour) {
  QRadialGradient shade(centre - QPointF(radius / 3, radius / 3), radius * 1.3);
  shade.setColorAt(0, colour.lighter(170));
  shade.setColorAt(1, colour.darker(130));
  p.setPen(QPen(colour.darker(200), 0.8));
  p.setBrush(shade);
  p.drawEllipse(centre, radius, radius);
}

// A green plus, six pixels square, its top left corner at (x, y).
void plus(QPainter& p, int x, int y) {
  p.fillRect(x + 2, y, 2, 6, PLUS);
  p.fillRect(x, y + 2, 6, 2, PLUS);
}

// The slot number 1 or 2 on a square in the slot's colour, bottom right.
void slotbadge(QPainter& p, int slot) {
  p.fillRect(9, 8, 7, 7, slot == 1 ? PRIMARY : SECONDARY);
  if (slot == 1)
    pattern(p, 11, 9, {".X.", "XX.", ".X.", ".X.", "XXX"}, Qt::white);
  else
    pattern(p, 11, 9, {"XX.", "..X", ".X.", "X..", "XXX"}, Qt::white);
}

// The style's picture for a file command; its bottom row falls outside the
// button's 15 pixels.
void stylepicture(QPainter& p, const QStyle& style, QStyle::StandardPixmap which) {
  p.drawPixmap(0, 0, style.standardIcon(which).pixmap(16, 16));
}

// Three level sliders, as the level dialog shows its three contour levels:
// tracks pitch pixels apart, knobs of two by three pixels at the given offsets.
void sliders(QPainter& p, int x, int y, int width, int pitch, const std::array<int, 3>& knobs, const QColor& knob) {
  for (int i = 0; i < 3; ++i) {
    const int row = y + pitch * i;
    p.fillRect(x, row + 1, width, 1, INK);
    p.fillRect(x + knobs[static_cast<size_t>(i)], row, 2, 3, knob);
  }
}

void openmap(QPainter& p, const QStyle& style, int slot) {
  stylepicture(p, style, QStyle::SP_DialogOpenButton);
  slotbadge(p, slot);
}

void savebmp(QPainter& p, const QStyle& style) {
  stylepicture(p, style, QStyle::SP_DialogSaveButton);
  // A small picture: sky, a hill and the sun.
  p.fillRect(7, 6, 9, 9, INK);
  p.fillRect(8, 7, 7, 7, QColor(150, 200, 250));
  p.fillRect(12, 8, 2, 2, QColor(250, 210, 0));
  pattern(p, 8, 10, {"..X....", ".XXX..X", "XXXXXXX", "XXXXXXX"}, QColor(40, 150, 40));
}

void savepeaklist(QPainter& p, const QStyle& style) {
  stylepicture(p, style, QStyle::SP_DialogSaveButton);
  // A sheet with three peaks listed.
  p.fillRect(7, 5, 9, 10, INK);
  p.fillRect(8, 6, 7, 8, Qt::white);
  for (int row = 7; row <= 11; row += 2) {
    p.fillRect(9, row, 1, 1, PEAK.darker(120));
    p.fillRect(11, row, 3, 1, QColor(110, 110, 110));
  }
}

void addnewpeak(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  ball(p, {6.5, 8.5}, 5.0, PEAK);
  p.setRenderHint(QPainter::Antialiasing, false);
  plus(p, 10, 0);
}

void savemapsettings(QPainter& p, const QStyle& style) {
  stylepicture(p, style, QStyle::SP_DialogSaveButton);
  p.fillRect(7, 4, 9, 11, INK);
  p.fillRect(8, 5, 7, 9, Qt::white);
  sliders(p, 8, 5, 7, 3, {4, 0, 3}, QColor(210, 60, 60));
}

// The 3D cursor that an add-atom pick places: three crossed axes.
void addatommode(QPainter& p) {
  p.setPen(QPen(INK, 1));
  p.drawLine(7, 1, 7, 13);
  p.drawLine(1, 7, 13, 7);
  p.setPen(QPen(QColor(120, 120, 120), 1));
  p.drawLine(3, 11, 11, 3);
  p.fillRect(6, 6, 3, 3, QColor(210, 40, 40));
  plus(p, 9, 9);
}

// The pointer that picks an atom, with an i for the information it gives.
void infomode(QPainter& p) {
  pattern(p, 1, 0,
          {"X.......", "XX......", "XoX.....", "XooX....", "XoooX...", "XooooX..", "XoooooX.", "XooooXXX", "XooXoX..",
           "XoX.XoX.", "XX..XoX.", ".....XX."},
          INK, Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(PRIMARY);
  p.drawEllipse(QRectF(8.5, 7.5, 7, 7));
  p.setRenderHint(QPainter::Antialiasing, false);
  pattern(p, 11, 8, {"X.", "..", "X.", "X.", "X."}, Qt::white);
}

// A label tag with lines of text.
void label(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tag;
  tag.moveTo(0.5, 7.5);
  tag.lineTo(4.5, 2.5);
  tag.lineTo(15.5, 2.5);
  tag.lineTo(15.5, 12.5);
  tag.lineTo(4.5, 12.5);
  tag.closeSubpath();
  p.setPen(QPen(INK, 1));
  p.setBrush(QColor(255, 235, 150));
  p.drawPath(tag);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(4.5, 7.5), 1.2, 1.2);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(8, 5, 6, 1, INK);
  p.fillRect(8, 7, 5, 1, INK);
  p.fillRect(8, 9, 6, 1, INK);
}

void levelcontrol(QPainter& p, int slot) {
  sliders(p, 0, 1, 16, 4, {13, 7, 1}, slot == 1 ? PRIMARY : SECONDARY);
  slotbadge(p, slot);
}

// The unit cell with its axes a, b and c in red, green and blue.
void sgsetup(QPainter& p) {
  const QPoint o(1, 13), a(9, 0), b(4, -4), c(0, -9);
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.drawLine(o + b, o + a + b);
  p.drawLine(o + b, o + b + c);
  p.setPen(QPen(INK, 1));
  p.drawLine(o + a, o + a + b);
  p.drawLine(o + a, o + a + c);
  p.drawLine(o + c, o + a + c);
  p.drawLine(o + c, o + b + c);
  p.drawLine(o + a + b, o + a + b + c);
  p.drawLine(o + b + c, o + a + b + c);
  p.drawLine(o + a + c, o + a + b + c);
  p.setPen(QPen(QColor(220, 30, 30), 1));
  p.drawLine(o, o + a);
  p.setPen(QPen(QColor(20, 160, 20), 1));
  p.drawLine(o, o + b);
  p.setPen(QPen(QColor(30, 60, 230), 1));
  p.drawLine(o, o + c);
}

// Two atoms and their bond, balls and sticks.
void displaystyle(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(130, 130, 130), 3.0));
  p.drawLine(QPointF(3.5, 11.0), QPointF(12.5, 3.5));
  ball(p, {3.5, 11.0}, 3.2, QColor(70, 70, 70));
  ball(p, {12.5, 3.5}, 3.2, QColor(220, 40, 40));
}

// Red, green and blue light mixed.
void colorsettings(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.setBrush(QColor(255, 0, 0));
  p.drawEllipse(QPointF(5.5, 5.0), 4.5, 4.5);
  p.setBrush(QColor(0, 255, 0));
  p.drawEllipse(QPointF(10.5, 5.0), 4.5, 4.5);
  p.setBrush(QColor(0, 0, 255));
  p.drawEllipse(QPointF(8.0, 9.5), 4.5, 4.5);
}

// Cells of two by two pixels, columns by rows from (x, y), every other one a
// shade darker so that the cells show.
void cells(QPainter& p, int x, int y, int columns, int rows, const QColor& colour) {
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j)
      p.fillRect(x + 2 * i, y + 2 * j, 2, 2, (x / 2 + i + y / 2 + j) % 2 == 0 ? colour : colour.darker(125));
}

// The periodic table's outline: the s, d and p blocks, and the f block apart.
void periodictable(QPainter& p) {
  const QColor s(230, 110, 110), d(120, 160, 230), pb(240, 210, 90), f(130, 200, 120);
  cells(p, 0, 0, 1, 5, s);  // H to Rb
  cells(p, 2, 2, 1, 4, s);
  cells(p, 4, 6, 3, 2, d);
  cells(p, 10, 2, 2, 4, pb);
  cells(p, 14, 0, 1, 5, pb);  // He to Xe
  cells(p, 3, 11, 5, 2, f);
}

void about(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(PRIMARY.darker(130), 1));
  p.setBrush(PRIMARY);
  p.drawEllipse(QRectF(1, 0.5, 14, 14));
  p.setRenderHint(QPainter::Antialiasing, false);
  pattern(p, 5, 3, {".XXXX.", "XX..XX", "....XX", "...XX.", "..XX..", "......", "..XX..", "..XX.."}, Qt::white);
}

}  // namespace

QIcon ToolBarIcon(int id, const QStyle& style) {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  switch (id) {
    case ID_OPEN_PRIMARY: openmap(p, style, 1); break;
    case ID_OPEN_SECONDARY: openmap(p, style, 2); break;
    case ID_SAVE_BMP: savebmp(p, style); break;
    case ID_SAVE_PEAK_LIST: savepeaklist(p, style); break;
    case ID_ADD_NEW_PEAK: addnewpeak(p); break;
    case ID_SAVE_MAP_SETTINGS: savemapsettings(p, style); break;
    case ID_ADD_ATOM_MODE: addatommode(p); break;
    case ID_INFO_MODE: infomode(p); break;
    case ID_LABEL: label(p); break;
    case ID_LEVEL_CONTROL_PRIMARY: levelcontrol(p, 1); break;
    case ID_LEVEL_CONTROL_SECONDARY: levelcontrol(p, 2); break;
    case ID_SG_SETUP: sgsetup(p); break;
    case ID_DISPLAY_STYLE: displaystyle(p); break;
    case ID_COLOR_SETTINGS: colorsettings(p); break;
    case ID_PERIODIC_TABLE: periodictable(p); break;
    case ID_APP_ABOUT: about(p); break;
    default: return {};
  }
  p.end();
  return QIcon(pixmap);
}

}  // namespace dvz
