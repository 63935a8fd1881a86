#include <QTest>

#include <cmath>

#include "app/qt_dialogs.h"
#include "app_fixture.h"
#include "test_app_classes.h"

using dvztest::AppFixture;

namespace {

// A view without a window, for the commands that need no OpenGL.
struct BareView {
  BareView() : view(dvztest::settingspaths(config), {}, dialogs, out) {}
  dvztest::MessageRecorder recorder;
  QTemporaryDir config;
  dvztest::DialogDouble dialogs;
  std::ostringstream out;
  dvz::CDVZView view;
};

bool near(const dvz::Vec3& a, const dvz::Vec3& b) {
  return std::abs(a[0] - b[0]) < 1e-5f && std::abs(a[1] - b[1]) < 1e-5f && std::abs(a[2] - b[2]) < 1e-5f;
}

}  // namespace

void ViewTest::menuLoaderByEnding() {
  // From the menu only the last four characters decide, case-sensitively.
  const std::pair<const char*, int> cases[] = {{"x.GRD", 2}, {"x.grd", 2},   {"x.Grd", 0}, {"x.txt", 0},
                                                {"x.2FD", 1}, {"x.fob", 1},   {"x.PTS", 1}, {"x.fou", 0},
                                                {"x.grd.fou", 0}, {"grd", 0}, {"", 0}};
  for (const auto& [name, loader] : cases) QCOMPARE(dvz::MenuMapLoader(name), loader);
}

void ViewTest::fileFiltersInQtForm() {
  QCOMPARE(dvz::QtFilter(dvz::VRMLFILE.filter), QString("VRML input file (*.wrl);;All Files (*.*)"));
  QCOMPARE(dvz::QtFilter("Molecule files (*.fou,*.grd)|*.fou;*.grd|ZELK Atom file (*.m40)|*.m40||"),
           QString("Molecule files (*.fou *.grd);;ZELK Atom file (*.m40)"));
  QCOMPARE(dvz::QtFilter("Cavity file (*.*)|*.*||"), QString("Cavity file (*.*)"));
}

void ViewTest::modeToggles() {
  BareView b;
  dvz::CDVZView& v = b.view;
  QVERIFY(v.InfoMode && !v.AddAtomMode);
  v.OnCommand(dvz::ID_ADD_ATOM_MODE);
  QVERIFY(v.AddAtomMode && !v.InfoMode);
  QVERIFY(v.Checked(dvz::ID_ADD_ATOM_MODE) && !v.Checked(dvz::ID_INFO_MODE));
  v.OnCommand(dvz::ID_ADD_ATOM_MODE);  // twice: add-atom off, info on
  QVERIFY(!v.AddAtomMode && v.InfoMode);
  v.OnCommand(dvz::ID_INFO_MODE);
  QVERIFY(v.AddAtomMode && !v.InfoMode);
  v.OnCommand(dvz::ID_ANIMATION);
  QVERIFY(v.Animation && v.Checked(dvz::ID_ANIMATION));
  v.OnCommand(dvz::ID_ANIMATION);
  QVERIFY(!v.Animation);
}

void ViewTest::shiftDragZooms() {
  BareView b;
  dvz::CDVZView& v = b.view;
  v.ViewportWidth = 400;
  v.ViewportHeight = 400;
  v.OnLButtonDown(100, 300, true);
  v.OnMouseMove(100, 200);  // up by a quarter of the height
  QVERIFY(std::abs(v.Scale - 1.25f) < 1e-6f);
  QCOMPARE(v.CurrentRotation, (dvz::Quaternion{0, 0, 0, 1}));  // zooming never turns
  v.OnLButtonUp();
  QVERIFY(!v.ShiftZoom && !v.ButtonDown);
}

void ViewTest::wheelZoomsWithoutTurning() {
  BareView b;
  dvz::CDVZView& v = b.view;
  v.ViewportWidth = v.ViewportHeight = 300;
  v.OnLButtonDown(150, 150, false);
  v.OnMouseMove(170, 150);  // a spin is now pending
  v.OnLButtonUp();
  const dvz::Quaternion turned = v.CurrentRotation;
  QVERIFY(v.Spinning);
  v.OnMouseWheel(120);
  QVERIFY(std::abs(v.Scale - 1.1f) < 1e-6f);
  v.OnMouseWheel(-120);
  QVERIFY(std::abs(v.Scale - 1.1f * 0.9f) < 1e-6f);
  QCOMPARE(v.CurrentRotation, turned);
  QVERIFY(!v.ShiftZoom && !v.ButtonDown);  // the flags are back
  // The timer repeats the last increment only under Animation.
  v.OnTimer();
  QCOMPARE(v.CurrentRotation, turned);
  v.Animation = true;
  v.OnTimer();
  QVERIFY(v.CurrentRotation != turned);
  // A click without moving stops the spin.
  v.OnLButtonDown(10, 10, false);
  v.OnLButtonUp();
  const dvz::Quaternion stopped = v.CurrentRotation;
  v.OnTimer();
  QCOMPARE(v.CurrentRotation, stopped);
}

void ViewTest::keysMoveAlongTheScreenAxes() {
  BareView b;
  dvz::CDVZView& v = b.view;
  // Unturned, the screen axes are the model axes.
  v.OnKeyDown(dvz::ViewKey::Right);
  v.OnKeyDown(dvz::ViewKey::Up);
  v.OnKeyDown(dvz::ViewKey::A);
  QVERIFY(near(v.Translation, {0.5f, 0.5f, 0.5f}));
  v.OnKeyDown(dvz::ViewKey::Home);
  QVERIFY(near(v.Translation, {0, 0, 0}));
  // Turned by 90 degrees about z (x' = y on the screen), Right moves along the
  // model's -y axis... as the inverse of the applied rotation says; Left undoes it.
  const float s = std::sqrt(0.5f);
  v.CurrentRotation = {0, 0, s, s};
  v.OnKeyDown(dvz::ViewKey::Right);
  const dvz::Vec3 right = v.Translation;
  QVERIFY(std::abs(std::abs(right[1]) - 0.5f) < 1e-5f && std::abs(right[0]) < 1e-5f);
  // The model moved by `right` must appear moved to the right on the screen.
  const auto m = dvz::QuaternionToMatrix(v.CurrentRotation);
  const float screenx = m[0] * right[0] + m[4] * right[1] + m[8] * right[2];
  QVERIFY(std::abs(screenx - 0.5f) < 1e-5f);
  v.OnKeyDown(dvz::ViewKey::Left);
  QVERIFY(near(v.Translation, {0, 0, 0}));
  v.OnKeyDown(dvz::ViewKey::Z);
  v.OnKeyDown(dvz::ViewKey::A);
  QVERIFY(near(v.Translation, {0, 0, 0}));
}

void ViewTest::hideAndShowKeys() {
  BareView b;
  dvz::CDVZView& v = b.view;
  v.StructureListsDirty = 0;
  v.OnKeyDown(dvz::ViewKey::B);  // nothing to show again, the lists still rebuild
  QVERIFY(v.HiddenNames.empty());
  QCOMPARE(v.StructureListsDirty, 1);
  v.PickHits = 0;
  v.PickedName = 4;
  v.OnKeyDown(dvz::ViewKey::D);  // no pick: nothing hidden
  QVERIFY(v.HiddenNames.empty());
  v.PickHits = 1;
  v.OnKeyDown(dvz::ViewKey::D);
  v.PickedName = 7;
  v.OnKeyDown(dvz::ViewKey::D);
  QCOMPARE(v.HiddenNames, (std::vector<int>{4, 7}));
  v.OnKeyDown(dvz::ViewKey::B);
  QCOMPARE(v.HiddenNames, (std::vector<int>{4}));
  v.OnKeyDown(dvz::ViewKey::R);
  QVERIFY(v.HiddenNames.empty());
}

void ViewTest::levelApplyWithoutMapChangesNothing() {
  BareView b;
  dvz::CDVZView& v = b.view;
  v.SecondaryLevels.MapMode = 2;
  v.SecondaryLevels.ReverseNormals = 1;
  v.MapListsDirty = 0;
  v.OnLevelMessage(dvz::SECONDARY_LEVELS_APPLY);
  QCOMPARE(v.MapMode(1), 0);
  QCOMPARE(v.ReverseNormals[1], 0);
  QCOMPARE(v.MapListsDirty, 0);
}

void ViewTest::levelApplyTakesTheValues() {
  BareView b;
  dvz::CDVZView& v = b.view;
  QVERIFY(v.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  QVERIFY(v.Enabled(dvz::ID_LEVEL_CONTROL_PRIMARY) && !v.Enabled(dvz::ID_LEVEL_CONTROL_SECONDARY));
  v.OnCommand(dvz::ID_LEVEL_CONTROL_PRIMARY);  // copies the slot's values in
  QCOMPARE(v.PrimaryLevels.heightMax, 4);
  QCOMPARE(v.PrimaryLevels.maximum, v.Maps[0]->maximum);
  QVERIFY(v.LevelDialogOpen(0));
  v.PrimaryLevels.levels = {300, 200, 100};
  v.PrimaryLevels.levelVisible = {5, 0, 1};  // any non-zero value is shown
  v.PrimaryLevels.MapMode = 1;
  v.PrimaryLevels.SurfaceLikeLines = 1;
  v.PrimaryLevels.section2D = 2;
  v.MapListsDirty = 0;
  v.OnLevelMessage(dvz::PRIMARY_LEVELS_APPLY);
  QCOMPARE(v.Maps[0]->levels, (std::array<float, 3>{300, 200, 100}));
  QCOMPARE(v.Maps[0]->levelVisible, (std::array<uint8_t, 3>{1, 0, 1}));
  QCOMPARE(v.MapMode(0), 1);
  QCOMPARE(v.SurfaceLikeLines[0], 1);
  QCOMPARE(v.Maps[0]->section2D, 2);
  QCOMPARE(v.MapListsDirty, 1);
  v.OnLevelMessage(dvz::PRIMARY_LEVELS_CLOSED);
  QVERIFY(!v.LevelDialogOpen(0));
  QCOMPARE(v.Maps[0]->levels[0], 300.0f);  // applied values stay
}

void ViewTest::saveMapSettingsSaysWhatItDid() {
  // With no map there is nothing to save; a file that cannot be written is
  // named, and no success follows; then the file is written and said so.
  BareView b;
  const std::filesystem::path file = b.view.Paths().user("LastMapSetting.txt");
  b.view.OnCommand(dvz::ID_SAVE_MAP_SETTINGS);
  QCOMPARE(b.recorder.messages,
           std::vector<std::string>{"There is nothing to save: no map is open in the primary slot."});
  QVERIFY(!std::filesystem::exists(file));
  QVERIFY(b.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  std::filesystem::create_directory(file);
  b.recorder.messages.clear();
  b.view.OnCommand(dvz::ID_SAVE_MAP_SETTINGS);
  QCOMPARE(b.recorder.messages, std::vector<std::string>{"File: " + file.string() + " cannot be written."});
  std::filesystem::remove(file);
  b.recorder.messages.clear();
  b.view.OnCommand(dvz::ID_SAVE_MAP_SETTINGS);
  QCOMPARE(b.recorder.messages.size(), size_t(2));
  QCOMPARE(b.recorder.messages[0], std::string("Map settings saved."));
  QVERIFY(std::filesystem::is_regular_file(file));
}
