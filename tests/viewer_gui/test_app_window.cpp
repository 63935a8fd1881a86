#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <set>

#include "app_fixture.h"
#include "test_app_classes.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (GCC ships no header for them).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using dvztest::AppFixture;

namespace {

// The atoms as the scene draws them (whole molecules in organic mode).
std::vector<const dvz::Atom*> sceneatoms(const dvz::CDVZView& v) {
  std::vector<const dvz::Atom*> atoms;
  const dvz::CrystalStructure& s = *v.Structures[0];
  if (v.Display.Organic != 0) {
    for (const auto& molecule : s.generatedMolecules)
      for (const auto& atom : molecule->atoms) atoms.push_back(atom.get());
  } else {
    for (const dvz::Atom* atom : s.cellAtoms) atoms.push_back(atom);
  }
  return atoms;
}

// The first drawn atom whose projection lies well inside the window.
const dvz::Atom* visibleatom(AppFixture& app, QPoint& at) {
  for (const dvz::Atom* atom : sceneatoms(app.view)) {
    at = app.projected({atom->x, atom->y, atom->z});
    if (QRect(20, 20, app.window()->width() - 40, app.window()->height() - 40).contains(at)) return atom;
  }
  return nullptr;
}

QColor background(const dvz::CDVZView& v) {
  const dvz::Vec3& b = v.Display.BackgroundColor;
  return QColor::fromRgbF(b[0], b[1], b[2]);
}

bool samecolour(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

uint32_t le32(const std::vector<char>& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// The memory the program holds, in MB: its resident pages once the
// allocator has given back what it can. The address sanitizer keeps freed
// blocks aside for a while; there, the bytes allocated and not yet freed.
double heldmemory() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / (1 << 20);
#else
  malloc_trim(0);
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
#endif
}

std::filesystem::path artefacts() {
  const std::filesystem::path dir = std::filesystem::path(QX_BINARY_DIR) / "test_artefacts";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

void WindowTest::dragTurnsTheScene() {
  AppFixture app;
  const QPoint centre(200, 150);
  app.mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  QVERIFY(app.view.ButtonDown && !app.view.ShiftZoom);
  app.mouse(QEvent::MouseMove, centre + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  app.mouse(QEvent::MouseButtonRelease, centre + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
  const dvz::Quaternion q = app.view.CurrentRotation;
  // A drag to the right turns about the screen's y axis only.
  QVERIFY(std::abs(q[1]) > 0.05f);
  QVERIFY(std::abs(q[0]) < 1e-6f && std::abs(q[2]) < 1e-6f);
  QVERIFY(!app.view.ButtonDown && app.view.Spinning);
  QCOMPARE(app.view.Scale, 1.0f);
}

void WindowTest::wheelScales() {
  AppFixture app;
  const QPoint p(100, 100);
  QWheelEvent forward(p, app.window()->mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
  QApplication::sendEvent(app.window(), &forward);
  QVERIFY(std::abs(app.view.Scale - 1.1f) < 1e-6f);
  QWheelEvent backward(p, app.window()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
  QApplication::sendEvent(app.window(), &backward);
  QVERIFY(std::abs(app.view.Scale - 0.99f) < 1e-6f);
  QCOMPARE(app.view.CurrentRotation, (dvz::Quaternion{0, 0, 0, 1}));
}

void WindowTest::keysReachTheView() {
  AppFixture app;
  QTest::keyClick(app.window(), Qt::Key_Right);
  QTest::keyClick(app.window(), Qt::Key_A, Qt::ShiftModifier);  // either shift state
  QCOMPARE(app.view.Translation, (dvz::Vec3{0.5f, 0, 0.5f}));
  QTest::keyClick(app.window(), Qt::Key_Home);
  QCOMPARE(app.view.Translation, (dvz::Vec3{0, 0, 0}));
}

void WindowTest::rightClickOnAtomEnablesLabel() {
  AppFixture app;
  QVERIFY(app.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  app.paint();
  QVERIFY(!app.frame->Action(dvz::ID_LABEL)->isEnabled());
  QPoint at;
  const dvz::Atom* atom = visibleatom(app, at);
  QVERIFY(atom != nullptr);
  app.click(at, Qt::RightButton);
  QVERIFY(app.view.PickHits > 0);
  QCOMPARE(app.view.PickedLabel, atom->label);
  QVERIFY(app.frame->Action(dvz::ID_LABEL)->isEnabled());
  app.frame->Action(dvz::ID_LABEL)->trigger();
  QCOMPARE(app.dialogs.labelName, atom->label);
  // The fractional position of the atom, from the structure's own cell.
  float x = atom->x, y = atom->y, z = atom->z;
  app.view.Structures[0]->CartesianToFractional(x, y, z);
  char expected[96];
  std::snprintf(expected, sizeof expected, "%.3f  %.3f  %.3f", double(x), double(y), double(z));
  QCOMPARE(app.dialogs.labelPosition, std::string(expected));
  // Label is off in add-atom mode.
  app.frame->Action(dvz::ID_ADD_ATOM_MODE)->trigger();
  QVERIFY(!app.frame->Action(dvz::ID_LABEL)->isEnabled());
}

void WindowTest::rightClickOnBackgroundClearsThePick() {
  AppFixture app;
  QVERIFY(app.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  app.paint();
  QPoint at;
  QVERIFY(visibleatom(app, at) != nullptr);
  app.click(at, Qt::RightButton);
  QVERIFY(app.view.PickHits > 0);
  app.click(QPoint(2, 2), Qt::RightButton);
  QCOMPARE(app.view.PickHits, 0);
  QCOMPARE(app.view.PickedName, -1);
  QVERIFY(!app.frame->Action(dvz::ID_LABEL)->isEnabled());
}

void WindowTest::repeatedPicksKeepNoMemory() {
  // The largest structure a .fou holds in balls and cylinders, as
  // `dvz -mds 4 lattice.fou` shows it, with a column of 20 atoms and their
  // bonds along the line of sight through the middle of the view.
  QTemporaryDir dir;
  const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "lattice.fou";
  std::ofstream(file) << dvztest::latticefou();
  AppFixture app({"-mds", "4", file.string()});
  QCOMPARE(app.view.Display.DisplayStyle, 4);
  QCOMPARE(app.view.Structures[0]->generatedMolecules.at(0)->bondRecords.size(), size_t{5500});
  app.view.Translation = {-6.75f, -6.75f, -15};
  app.paint();
  const QPoint middle(200, 150);
  // A right click, then a hundred more selection picks there, in one cell
  // and in 8 and 1000 copies of it (SG Setup "to" 1, 2 and 10 on every
  // axis). Each pick reports the same hits, and the memory held after the
  // first pick stays within a few MB: Mesa keeps every vertex that a
  // selection pass is given one by one, some 60 MB a pick of one cell.
  for (const int to : {0, 1, 9}) {
    const int copies = (to + 1) * (to + 1) * (to + 1);
    app.view.SgSetup.To = {to, to, to};
    app.view.StructureListsDirty = 1;
    if (copies < 1000)
      app.click(middle, Qt::RightButton);
    else
      app.view.SelectionPick(middle.x(), middle.y());  // two million atoms: no frame drawn
    const int hits = app.view.PickHits, name = app.view.PickedName;
    QVERIFY(hits != 0);
    QVERIFY(name >= 0 && name < 2000 * copies);
    const double before = heldmemory();
    for (int i = 1; i <= 100; ++i) {
      app.view.SelectionPick(middle.x(), middle.y());
      QCOMPARE(app.view.PickHits, hits);
      QCOMPARE(app.view.PickedName, name);
      const double grown = heldmemory() - before;
      QVERIFY2(grown < 8, qPrintable(QString("%1 MB more after %2 picks in %3 copies").arg(grown).arg(i).arg(copies)));
    }
  }
  // In one cell again: D hides the picked atom, and the same click picks
  // another object.
  app.view.SgSetup.To = {0, 0, 0};
  app.view.StructureListsDirty = 1;
  app.click(middle, Qt::RightButton);
  const int picked = app.view.PickedName;
  QVERIFY(app.view.PickHits > 0 && picked < 2000);
  QCOMPARE(app.view.PickedLabel, "C" + std::to_string(picked + 1));
  QTest::keyClick(app.window(), Qt::Key_D);
  QCOMPARE(app.view.HiddenNames, std::vector<int>{picked});
  app.click(middle, Qt::RightButton);
  QVERIFY(app.view.PickHits > 0);
  QVERIFY(app.view.PickedName != picked);
}

void WindowTest::rightClicksKeepNoMemory() {
  // Right clicks as the user makes them, on the largest structure in each
  // style that draws its atoms as balls: the press and release through the
  // window (the pick, the highlight compiled into the lists) and the repaint
  // that follows, at points all over the view. A click kept at least 1 MB:
  // a pick that replays a compiled list leaves Mesa holding the buffer of
  // that list, and with it of every list compiled beside it. Coarse spheres
  // and cylinders keep each frame small, so that the frames the software
  // renderer keeps in flight do not blur the measure.
#if defined(__SANITIZE_ADDRESS__)
  const int ballclicks = 30, otherclicks = 15;  // slower there; at 1 MB a click still far beyond the bound
#else
  const int ballclicks = 100, otherclicks = 30;
#endif
  QTemporaryDir dir;
  const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "lattice.fou";
  std::ofstream(file) << dvztest::latticefou();
  for (const int style : {2, 3, 4}) {
    const int clicks = style == 4 ? ballclicks : otherclicks;
    AppFixture app({"-mds", std::to_string(style), file.string()});
    app.view.Display.BallResolution = 6;
    app.view.Display.CylinderResolution = 4;
    app.view.StructureListsDirty = 1;
    app.view.Translation = {-6.75f, -6.75f, -15};
    app.paint();
    std::set<int> picked;
    auto click = [&](int i) {
      const QPoint at(40 + 320 * (i % 7) / 6, 30 + 240 * (i / 7 % 5) / 4);  // a 7 x 5 grid over the view
      app.click(at, Qt::RightButton);
      QCoreApplication::processEvents();  // the repaint the click asked for
      app.paint();
      if (app.view.PickHits > 0) picked.insert(app.view.PickedName);
    };
    click(0);
    const double before = heldmemory();
    for (int i = 1; i <= clicks; ++i) {
      click(i);
      if (i % 10 != 0 && i != clicks) continue;
      const double grown = heldmemory() - before;
      QVERIFY2(grown < 8, qPrintable(QString("%1 MB more after %2 clicks in style %3").arg(grown).arg(i).arg(style)));
    }
    QVERIFY2(picked.size() >= 10, "the clicks picked and highlighted many objects");
  }
}

void WindowTest::addAtomPickAndPeaks() {
  AppFixture app;
  app.frame->Action(dvz::ID_ADD_ATOM_MODE)->trigger();
  app.click(QPoint(200, 150), Qt::RightButton);  // no map: nothing
  QCOMPARE(app.view.NewPickPending, 0);
  QVERIFY(app.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  app.paint();
  QVERIFY(!app.frame->Action(dvz::ID_ADD_NEW_PEAK)->isEnabled());
  // Through the middle of the grid (x -1 ... 0.5, y -2 ... -1.5, z 0 ... 3).
  const QPoint middle = app.projected({-0.25f, -1.75f, 1.5f});
  app.click(middle, Qt::RightButton);
  QCOMPARE(app.view.NewPickPending, 1);
  const dvz::Vec3 p = app.view.PickPosition;
  const float chosen = app.view.MapValueAt(p[0], p[1], p[2]);
  QVERIFY(chosen > -10000);  // on the grid
  // No sample of the ray holds more.
  for (float t = 0; t <= 1; t += 0.01f) {
    double x = 0, y = 0, z = 0;
    gluUnProject(middle.x(), app.view.LastViewport[3] - middle.y() - 1, t, app.view.LastModelView.data(),
                 app.view.LastProjection.data(), app.view.LastViewport.data(), &x, &y, &z);
    QVERIFY(app.view.MapValueAt(float(x), float(y), float(z)) <= chosen);
  }
  app.frame->UpdateCommands();
  QVERIFY(app.frame->Action(dvz::ID_ADD_NEW_PEAK)->isEnabled());
  QVERIFY(!app.frame->Action(dvz::ID_CLEAR_PEAK_LIST)->isEnabled());
  app.frame->Action(dvz::ID_ADD_NEW_PEAK)->trigger();
  QCOMPARE(app.view.Peaks->GetAtomCount(), 1);
  QCOMPARE(app.view.Peaks->GetAtom(0)->x, p[0]);
  QVERIFY(!app.frame->Action(dvz::ID_ADD_NEW_PEAK)->isEnabled());
  QVERIFY(app.frame->Action(dvz::ID_CLEAR_PEAK_LIST)->isEnabled());
  QVERIFY(app.frame->Action(dvz::ID_SAVE_PEAK_LIST)->isEnabled());
  // The peak list as a CRYSTALS file.
  QTemporaryDir out;
  app.dialogs.savePath = std::filesystem::path(out.path().toStdString()) / "peaks.dat";
  app.frame->Action(dvz::ID_SAVE_PEAK_LIST)->trigger();
  QVERIFY(std::filesystem::file_size(*app.dialogs.savePath) > 0);
  app.frame->Action(dvz::ID_CLEAR_PEAK_LIST)->trigger();
  QCOMPARE(app.view.Peaks->GetAtomCount(), 0);
  QCOMPARE(app.view.Peaks->GetName(), std::string("peaks"));
  QVERIFY(!app.frame->Action(dvz::ID_CLEAR_PEAK_LIST)->isEnabled());
}

void WindowTest::saveBmpWritesAPictureAndKeepsTheView() {
  AppFixture app;
  QVERIFY(app.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  app.view.CurrentRotation = {0.1f, 0.2f, 0, std::sqrt(0.95f)};
  app.view.Scale = 0.6f;
  const QImage before = app.paint();
  const auto viewport = app.view.LastViewport;
  QTemporaryDir out;
  app.dialogs.savePath = std::filesystem::path(out.path().toStdString()) / "picture.bmp";
  app.dialogs.pictureSize = std::pair{640, 480};
  app.frame->Action(dvz::ID_SAVE_BMP)->trigger();
  QCOMPARE(app.dialogs.asked, (std::vector<std::string>{"size 640x480", "save DVZimage.bmp"}));
  std::ifstream in(*app.dialogs.savePath, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QCOMPARE(bytes.size(), size_t{54 + 1920 * 480});
  QVERIFY(bytes[0] == 'B' && bytes[1] == 'M');
  QCOMPARE(le32(bytes, 2), uint32_t{54 + 1920 * 480});
  QCOMPARE(le32(bytes, 10), 54u);
  QCOMPARE(le32(bytes, 18), 640u);
  QCOMPARE(le32(bytes, 22), 480u);
  // A second reader agrees, and the corner shows the background.
  QImage picture(QString::fromStdString(app.dialogs.savePath->string()), "BMP");
  QCOMPARE(picture.size(), QSize(640, 480));
  QVERIFY(samecolour(picture.pixelColor(0, 0), background(app.view)));
  // The view is as it was: size, mode, turn, scale and the frame it paints.
  QCOMPARE(app.view.ViewportWidth, 400);
  QCOMPARE(app.view.ViewportHeight, 300);
  QCOMPARE(app.view.ActualDisplayMode, 0);
  QCOMPARE(app.view.Scale, 0.6f);
  const QImage after = app.paint();
  QCOMPARE(app.view.LastViewport, viewport);
  if (after != before) {
    before.save(QString::fromStdString((artefacts() / "bmp_before.png").string()));
    after.save(QString::fromStdString((artefacts() / "bmp_after.png").string()));
  }
  QCOMPARE(after, before);
}

void WindowTest::saveBmpCancelled() {
  AppFixture app;
  app.frame->Action(dvz::ID_SAVE_BMP)->trigger();  // both dialogs cancelled
  QCOMPARE(app.dialogs.asked, (std::vector<std::string>{"size 640x480", "save DVZimage.bmp"}));
  QCOMPARE(app.view.ViewportWidth, 400);
}

void WindowTest::menusFollowTheState() {
  AppFixture app;
  auto enabled = [&](int id) { return app.frame->Action(id)->isEnabled(); };
  auto checked = [&](int id) { return app.frame->Action(id)->isChecked(); };
  QVERIFY(!enabled(dvz::ID_ADD_NEW_PEAK) && !enabled(dvz::ID_CLEAR_PEAK_LIST) && !enabled(dvz::ID_SAVE_PEAK_LIST));
  QVERIFY(!enabled(dvz::ID_LABEL));
  QVERIFY(!enabled(dvz::ID_LEVEL_CONTROL_PRIMARY) && !enabled(dvz::ID_LEVEL_CONTROL_SECONDARY));
  QVERIFY(checked(dvz::ID_INFO_MODE) && !checked(dvz::ID_ADD_ATOM_MODE) && !checked(dvz::ID_ANIMATION));
  QVERIFY(checked(dvz::ID_VIEW_TOOLBAR) && checked(dvz::ID_VIEW_STATUS_BAR));
  // Open Primary Model with the file dialog answered.
  app.dialogs.openPath = dvztest::mapfixture("cartesian.fou");
  app.frame->Action(dvz::ID_OPEN_PRIMARY)->trigger();
  QCOMPARE(app.dialogs.asked.back(), std::string("open Untitled"));
  QVERIFY(app.view.Maps[0] != nullptr);
  QVERIFY(enabled(dvz::ID_LEVEL_CONTROL_PRIMARY) && !enabled(dvz::ID_LEVEL_CONTROL_SECONDARY));
  app.dialogs.openPath = dvztest::mapfixture("oblique.fou");
  app.frame->Action(dvz::ID_OPEN_SECONDARY)->trigger();
  QVERIFY(enabled(dvz::ID_LEVEL_CONTROL_SECONDARY));
  app.frame->Action(dvz::ID_ANIMATION)->trigger();
  QVERIFY(checked(dvz::ID_ANIMATION));
  // Save map settings: the file, then its two messages while previous
  // settings are not used at loading.
  app.view.Display.LoadMapSettings = 0;
  app.recorder.messages.clear();
  app.frame->Action(dvz::ID_SAVE_MAP_SETTINGS)->trigger();
  QVERIFY(std::filesystem::is_regular_file(app.view.Paths().user("LastMapSetting.txt")));
  QCOMPARE(app.recorder.messages.size(), size_t{2});
  QCOMPARE(app.recorder.messages[0], std::string("Map settings saved."));
  app.view.Display.LoadMapSettings = 1;
  app.frame->Action(dvz::ID_SAVE_MAP_SETTINGS)->trigger();
  QCOMPARE(app.recorder.messages.size(), size_t{3});
  app.frame->Action(dvz::ID_VIEW_TOOLBAR)->trigger();
  QVERIFY(!app.frame->ToolBar()->isVisible() && !checked(dvz::ID_VIEW_TOOLBAR));
  // Menus, prompts and keys as the command table gives them.
  const QAction* open = app.frame->Action(dvz::ID_OPEN_PRIMARY);
  QCOMPARE(open->shortcut(), QKeySequence("Ctrl+O"));
  QCOMPARE(open->statusTip(), QString("Open primary map data file"));
  QCOMPARE(app.frame->ToolBar()->actions().size(), int(dvz::TOOLBAR.size()));
}

void WindowTest::toolBarButtonsFitTheDefaultWidth() {
  AppFixture app;
  app.window()->setMinimumSize(0, 0);
  app.window()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  app.frame->resize(dvz::DEFAULT_FRAME_SIZE);
  QTRY_COMPARE_WITH_TIMEOUT(app.frame->width(), dvz::DEFAULT_FRAME_SIZE.width(),
                            int(timelimit(std::chrono::seconds(5)).count()));
  QCoreApplication::processEvents();
  QToolBar* bar = app.frame->ToolBar();
  QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
  QCOMPARE(bar->iconSize(), QSize(16, 15));
  // The commands from left to right, 0 for a separator; each button a picture
  // of its own, its text as tool tip and its prompt in the status bar, and
  // none of them left behind the overflow arrow.
  const std::vector<int> order = {57601, 32773, 32772, 32778, 0, 32776, 32814, 0,     32807, 32808, 32810,
                                  0,     32771, 32774, 0,     32789, 0, 32797, 32785, 32803, 0,     57664};
  const QList<QAction*> actions = bar->actions();
  QCOMPARE(actions.size(), int(order.size()));
  std::vector<QImage> pictures;
  for (size_t i = 0; i < order.size(); ++i) {
    const int id = order[i];
    QAction* action = actions[int(i)];
    const QByteArray where = QByteArray::number(int(i)) + " " + action->text().toUtf8();
    QVERIFY2(bar->widgetForAction(action) != nullptr && bar->widgetForAction(action)->isVisible(), where);
    QCOMPARE(action->isSeparator(), id == 0);
    if (id == 0) continue;
    QCOMPARE(action, app.frame->Action(id));
    const dvz::CommandEntry& entry = *dvz::FindCommand(id);
    QString text = QString::fromUtf8(entry.text.data(), int(entry.text.size()));
    text.remove('&').remove("...");
    QCOMPARE(action->toolTip(), text);
    QCOMPARE(action->statusTip().toStdString(), std::string(entry.prompt));
    QVERIFY2(!action->icon().isNull() && !action->isIconVisibleInMenu(), where);
    const QImage picture = action->icon().pixmap(bar->iconSize()).toImage();
    QCOMPARE(picture.size(), QSize(16, 15));
    for (const QImage& other : pictures) QVERIFY2(picture != other, where);
    pictures.push_back(picture);
  }
  QCOMPARE(pictures.size(), size_t{16});
  QVERIFY(bar->sizeHint().width() <= app.frame->width());
  const QString file = QString::fromStdString((artefacts() / "dvz_toolbar.png").string());
  QVERIFY(bar->grab().save(file));
}

void WindowTest::exportsWriteTheirFiles() {
  AppFixture app({dvztest::examplemap().string()});
  app.paint();
  QTemporaryDir out;
  const std::filesystem::path dir(out.path().toStdString());
  const std::pair<int, const char*> exports[] = {{dvz::ID_SAVE_POVRAY, "scene.pov"},
                                                 {dvz::ID_SAVE_VRML, "scene.wrl"},
                                                 {dvz::ID_GENERATE_RESTRAINTS, "restraints.txt"}};
  for (const auto& [id, name] : exports) {
    app.dialogs.savePath = dir / name;
    app.frame->Action(id)->trigger();
    QVERIFY2(std::filesystem::is_regular_file(dir / name), name);
    QVERIFY2(std::filesystem::file_size(dir / name) > 0, name);
  }
  QCOMPARE(app.dialogs.asked, (std::vector<std::string>{"save DVZ.pov", "save DVZ.wrl", "save restr.txt"}));
  QVERIFY(app.recorder.messages.empty());
  // A VRML file starts with its header line.
  std::ifstream in(dir / "scene.wrl");
  std::string first;
  std::getline(in, first);
  QVERIFY(first.rfind("#VRML", 0) == 0);
}

void WindowTest::exportsWithNothingToWriteSaySo() {
  // The first file of the command line does not read, so that the primary
  // slot stays empty and the second file goes to the secondary slot: the
  // scenes and the restraints have nothing to write and say so before they
  // ask for a file. A primary map without bonds then gives its scenes, but
  // no restraints.
  QTemporaryDir out;
  const std::filesystem::path dir(out.path().toStdString());
  std::ofstream(dir / "bad.fou") << "not a map\n";
  AppFixture app({(dir / "bad.fou").string(), dvztest::examplemap().string()});
  QVERIFY(app.view.Maps[0] == nullptr && app.view.Maps[1] != nullptr);
  const std::string noprimary = "There is nothing to export: no map is open in the primary slot.";
  struct Row {
    int id;
    const char* file;
    std::string message;  // empty: the file is written
  };
  auto run = [&](const Row& row) {
    app.recorder.messages.clear();
    app.dialogs.asked.clear();
    app.dialogs.savePath = dir / row.file;
    app.view.OnCommand(row.id);
    if (row.message.empty()) {
      QVERIFY2(app.recorder.messages.empty(), row.file);
      QVERIFY2(std::filesystem::file_size(dir / row.file) > 0, row.file);
    } else {
      const std::string said = row.file + std::string(": ") + (app.recorder.messages.empty() ? "nothing" : app.recorder.messages.back());
      QVERIFY2(app.recorder.messages == std::vector<std::string>{row.message}, said.c_str());
      QVERIFY2(app.dialogs.asked.empty(), row.file);
      QVERIFY2(!std::filesystem::exists(dir / row.file), row.file);
    }
  };
  const Row secondaryonly[] = {{dvz::ID_SAVE_POVRAY, "secondary.pov", noprimary},
                               {dvz::ID_SAVE_VRML, "secondary.wrl", noprimary},
                               {dvz::ID_GENERATE_RESTRAINTS, "secondary.txt", noprimary}};
  for (const Row& row : secondaryonly) run(row);
  // An oxygen and a hydrogen 6.3 A apart.
  QVERIFY(app.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  const Row unbonded[] = {{dvz::ID_SAVE_POVRAY, "unbonded.pov", ""},
                          {dvz::ID_SAVE_VRML, "unbonded.wrl", ""},
                          {dvz::ID_GENERATE_RESTRAINTS, "unbonded.txt",
                           "There is nothing to export: the structure has no bonds to restrain."}};
  for (const Row& row : unbonded) run(row);
}

void WindowTest::failedOpenKeepsTheMap() {
  // The example map on screen with a secondary map; a file that does not
  // load into the primary slot, or loads but does not fill the cell, asks
  // nothing about the secondary map and leaves the maps and structures
  // drawn, exported and rebuilt as before.
  AppFixture app({dvztest::examplemap().string(), dvztest::mapfixture("oblique.fou").string()});
  QTemporaryDir out;
  const std::filesystem::path dir(out.path().toStdString());
  auto exports = [&](const std::string& tag) {
    std::array<std::string, 2> texts;
    const std::pair<int, const char*> kinds[] = {{dvz::ID_SAVE_POVRAY, ".pov"}, {dvz::ID_SAVE_VRML, ".wrl"}};
    for (size_t k = 0; k < 2; ++k) {
      app.dialogs.savePath = dir / (tag + kinds[k].second);
      app.frame->Action(kinds[k].first)->trigger();
      texts[k] = dvztest::readtext(*app.dialogs.savePath);
    }
    return texts;
  };
  auto rebuilt = [&] {
    app.view.MapListsDirty = 1;
    app.view.StructureListsDirty = 1;
    return app.paint();
  };
  QVERIFY(app.view.Maps[1] != nullptr);
  app.view.Peaks->AddAtom("q", 1, 2, 3);
  const QImage frame = rebuilt();
  QImage blank(frame.size(), frame.format());
  blank.fill(frame.pixel(0, 0));
  QVERIFY(frame != blank);
  const auto before = exports("before");
  const dvz::DensityMap* map = app.view.Maps[0].get();
  const dvz::CrystalStructure* structure = app.view.Structures[0].get();
  const std::vector<float> grid = map->grid;
  const size_t segments = map->LineMap3D.contourlines[0].size();
  QVERIFY(segments > 0);

  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  };
  const auto header = [&](const char* name) { return "File: " + (dir / name).string() + ": the file ends in its header."; };
  const Row rows[] = {
      {"empty.fou", "", {header("empty.fou"), "Can't load data from file."}},
      {"header.fou", "t\nt\n2\n0\n0\n", {header("header.fou"), "Can't load data from file."}},
      {"bonds.fou", dvztest::overbondedfou(), {"There is more than 8000 bonds!", "FillInUnitCell returns false"}},
  };
  for (const Row& row : rows) {
    app.recorder.messages.clear();
    app.dialogs.asked.clear();
    std::ofstream(dir / row.name) << row.text;
    app.dialogs.openPath = dir / row.name;
    app.frame->Action(dvz::ID_OPEN_PRIMARY)->trigger();
    QCOMPARE(app.recorder.messages, row.messages);
    QCOMPARE(app.dialogs.asked, (std::vector<std::string>{"open Untitled"}));
    QCOMPARE(app.view.Maps[0].get(), map);
    QCOMPARE(app.view.Structures[0].get(), structure);
    QVERIFY(app.view.Maps[0]->grid == grid);
    QVERIFY(app.view.Maps[1] != nullptr);
    QCOMPARE(app.view.Peaks->GetAtomCount(), 1);
    QCOMPARE(exports(row.name), before);
    QCOMPARE(rebuilt(), frame);
    QCOMPARE(app.view.Maps[0]->LineMap3D.contourlines[0].size(), segments);
  }
  // A map that loads replaces the slot as before, after the question.
  app.dialogs.asked.clear();
  app.dialogs.openPath = dvztest::mapfixture("cartesian.fou");
  app.frame->Action(dvz::ID_OPEN_PRIMARY)->trigger();
  QCOMPARE(app.dialogs.asked, (std::vector<std::string>{"open Untitled", "ask Ask"}));
  QVERIFY(app.view.Maps[0]->grid != grid);
  QCOMPARE(app.view.Peaks->GetAtomCount(), 0);
}

void WindowTest::commandLineLoadsMaps() {
  AppFixture app({"-i", "-uca", "0", dvztest::mapfixture("cartesian.fou").string(), dvztest::mapfixture("oblique.fou").string()});
  QVERIFY(app.view.Maps[0] != nullptr && app.view.Maps[1] != nullptr);
  QCOMPARE(app.view.ActualDisplayMode, 2);
  QCOMPARE(app.view.Display.UnitCellVisible, 0);
  QVERIFY(app.out.str().rfind("reading command line: ", 0) == 0);
  // The first paint draws both eyes through the stencil with no OpenGL error.
  const QImage frame = app.paint();
  QVERIFY(app.recorder.messages.empty());
  QCOMPARE(frame.size(), QSize(400, 300));
}

void WindowTest::hardwareStereoFallsBackToMono() {
  AppFixture app({"-s"});
  QCoreApplication::processEvents();
  QCOMPARE(app.view.ActualDisplayMode, 0);
  QCOMPARE(app.recorder.messages.size(), size_t{1});
  QVERIFY(app.recorder.messages[0].find("stereo") != std::string::npos);
  app.paint();
  QCOMPARE(app.recorder.messages.size(), size_t{1});  // said once
}

void WindowTest::interlacedStereoDraws() {
  // Interlaced: rows alternate between the eyes; a background row stays
  // background in both, so only check that a frame shows the scene.
  AppFixture app({"-i", dvztest::mapfixture("cartesian.fou").string()});
  QPoint at;
  app.paint();
  QVERIFY(visibleatom(app, at) != nullptr);
  const QImage frame = app.paint();
  int lit = 0;
  for (int dy = -3; dy <= 3; ++dy)
    if (!samecolour(frame.pixelColor(at.x(), at.y() + dy), background(app.view))) ++lit;
  QVERIFY(lit >= 4);  // both eyes' rows show the atom
}

void WindowTest::levelMessagesArePosted() {
  AppFixture app;
  QVERIFY(app.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  app.frame->Action(dvz::ID_LEVEL_CONTROL_PRIMARY)->trigger();
  app.view.PrimaryLevels.levels = {9, 8, 7};
  app.frame->Window().PostLevelMessage(dvz::PRIMARY_LEVELS_APPLY);
  app.frame->Window().PostLevelMessage(dvz::PRIMARY_LEVELS_CLOSED);
  QVERIFY(app.view.Maps[0]->levels[0] != 9.0f);  // not before the event loop takes it
  QCoreApplication::processEvents();
  QCOMPARE(app.view.Maps[0]->levels, (std::array<float, 3>{9, 8, 7}));
  QVERIFY(!app.view.LevelDialogOpen(0));
}

void WindowTest::screenshot() {
  AppFixture app({dvztest::examplemap().string()}, 480, 360);
  QVERIFY(app.exposed);
  const QImage frame = app.paint();
  QPoint at;
  const dvz::Atom* atom = visibleatom(app, at);
  QVERIFY(atom != nullptr);
  QVERIFY(samecolour(frame.pixelColor(1, 1), background(app.view)));
  QVERIFY(!samecolour(frame.pixelColor(at), background(app.view)));
  // The window as the display shows it, menus and tool bar included.
  app.frame->Window().update();
  QTest::qWait(100);
  const QString file = QString::fromStdString((artefacts() / "dvz_screenshot.png").string());
  QVERIFY(QGuiApplication::primaryScreen()->grabWindow(app.frame->winId()).save(file));
  QVERIFY(frame.save(QString::fromStdString((artefacts() / "dvz_view.png").string())));
}
