#include <QApplication>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "../time_limit.h"
#include "app/core/level_scale.h"
#include "app/level_dialogs.h"
#include "app/periodic_table_dialog.h"
#include "app/qt_dialogs.h"
#include "app/settings_dialogs.h"
#include "app_fixture.h"
#include "test_app_classes.h"

namespace {

// Runs act on the next modal dialog once it shows (a few seconds at most,
// looking every 10 ms).
void onModal(std::function<void(QDialog*)> act, int tries = int(timelimit(std::chrono::seconds(2)).count() / 10)) {
  QTimer::singleShot(10, [act, tries] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr && dialog->isVisible()) {
      act(dialog);
      // A failed check must not leave the test waiting on the dialog.
      if (QTest::currentTestFailed() && dialog->isVisible()) dialog->reject();
    }
    else if (tries > 0)
      onModal(act, tries - 1);
  });
}

template <class Dialog>
Dialog* as(QDialog* d) {
  auto* dialog = dynamic_cast<Dialog*>(d);
  if (dialog == nullptr) qWarning("an unexpected dialog is open");
  return dialog;
}

// As a click of the mouse on the button would (the middle of a wide radio
// button may lie past its text).
void click(QAbstractButton* button) { button->click(); }

// A view on the shipped defaults whose questions Qt's dialogs answer.
struct QtView {
  QtView() : view(dvztest::settingspaths(config), {}, dialogs, out) {
    dialogs.SetPoster([this](int message) {
      posted.push_back(message);
      view.OnLevelMessage(message);
    });
  }
  std::filesystem::path user(const char* name) const { return view.Paths().user(name); }
  dvztest::MessageRecorder recorder;
  QTemporaryDir config;
  dvz::QtDialogs dialogs;
  std::ostringstream out;
  dvz::CDVZView view;
  std::vector<int> posted;
};

// A colour picker that answers with one colour.
struct PickerAnswer {
  explicit PickerAnswer(std::optional<dvz::PickedColor> colour) {
    old = dvz::setcolorpicker([colour](QWidget*) { return colour; });
  }
  ~PickerAnswer() { dvz::setcolorpicker(old); }
  dvz::ColorPicker old;
};

}  // namespace

void DialogTest::displayStyleOkWritesSettingsAndCancelNothing() {
  QtView q;
  const auto settings = q.user("Settings.txt");
  std::filesystem::remove(settings);  // the seeded copy
  // Cancel writes nothing.
  onModal([](QDialog* d) { click(as<dvz::DVZDisplayStyle>(d)->cancel); });
  q.view.OnCommand(dvz::ID_DISPLAY_STYLE);
  QVERIFY(!std::filesystem::exists(settings));
  // The defaults through the controls and back: the shipped default file,
  // which has the same format, byte for byte.
  onModal([](QDialog* d) { click(as<dvz::DVZDisplayStyle>(d)->ok); });
  q.view.OnCommand(dvz::ID_DISPLAY_STYLE);
  QCOMPARE(dvztest::readtext(settings), dvztest::readtext(q.view.Paths().shipped("DefaultSettings.txt")));
  // A field that is no number keeps the dialog open; then a changed size
  // and the one-colour bonds go into the file.
  onModal([&](QDialog* d) {
    auto* ds = as<dvz::DVZDisplayStyle>(d);
    ds->ballSize->setText("big");
    click(ds->ok);
    QVERIFY(ds->isVisible());
    ds->ballSize->setText("0.125");
    ds->lineSize->setText("3.5");
    click(ds->bondColoring[1]);
    click(ds->ok);
  });
  q.view.OnCommand(dvz::ID_DISPLAY_STYLE);
  QCOMPARE(q.recorder.messages.size(), size_t(1));
  const std::string text = dvztest::readtext(settings);
  for (const char* line : {"\nLineSize\t\t3.500000\n", "\nBallSize\t\t0.125000\n", "\nBondsColorStyle\t\t1\n"})
    QVERIFY2(text.find(line) != std::string::npos, line);
  QCOMPARE(q.view.Display.BallSize, 0.125f);
}

void DialogTest::displayStyleEnablingTable() {
  QTemporaryDir config;
  dvz::DisplayStyleRun run;
  run.values = dvz::DisplayStyleOf(dvz::DisplaySettings{});
  run.values.BondsVisible = 0;
  dvz::DVZDisplayStyle dialog(run, dvztest::settingspaths(config));
  onModal([](QDialog* d) {
    auto* ds = as<dvz::DVZDisplayStyle>(d);
    // Line, ball, cylinder, scaled factor, bonds visible, cylinder, ball and
    // scaled-ball resolution.
    const std::array<std::array<bool, 8>, 6> table = {{{0, 0, 0, 0, 0, 0, 0, 0},
                                                       {1, 0, 0, 0, 0, 0, 0, 0},
                                                       {0, 0, 1, 0, 0, 1, 0, 0},
                                                       {1, 1, 0, 0, 0, 0, 1, 0},
                                                       {0, 1, 1, 0, 0, 1, 1, 0},
                                                       {0, 0, 0, 1, 1, 1, 0, 1}}};
    auto states = [ds] {
      return std::array<bool, 8>{ds->lineSize->isEnabled(),           ds->ballSize->isEnabled(),
                                 ds->cylinderSize->isEnabled(),       ds->scaledFactor->isEnabled(),
                                 ds->bondsVisible->isEnabled(),       ds->cylinderResolution->isEnabled(),
                                 ds->ballResolution->isEnabled(),     ds->scaledBallResolution->isEnabled()};
    };
    // The dialog opens with the rule of its style (4).
    QCOMPARE(states(), table[4]);
    for (size_t s = 0; s < 6; ++s) {
      click(ds->moleculeStyle[s]);
      QCOMPARE(states(), table[s]);
    }
    // Scaled balls: the cylinder size follows the bonds' tick.
    click(ds->bondsVisible);
    QVERIFY(ds->bondsVisible->isChecked() && ds->cylinderSize->isEnabled());
    click(ds->bondsVisible);
    QVERIFY(!ds->bondsVisible->isChecked() && !ds->cylinderSize->isEnabled());
    // Map style, bond colouring and unit cell.
    click(ds->mapStyle[1]);
    QVERIFY(!ds->mapLineSize->isEnabled() && ds->mapCylinderSize->isEnabled() &&
            ds->mapCylinderResolution->isEnabled());
    click(ds->mapStyle[0]);
    QVERIFY(ds->mapLineSize->isEnabled() && !ds->mapCylinderSize->isEnabled());
    click(ds->bondColoring[1]);
    QVERIFY(ds->changeColor->isEnabled());
    click(ds->bondColoring[0]);
    QVERIFY(!ds->changeColor->isEnabled());
    QVERIFY(ds->unitCellLineSize->isEnabled());
    click(ds->unitCellVisible);
    QVERIFY(!ds->unitCellLineSize->isEnabled());
    click(ds->cancel);
  });
  QCOMPARE(dialog.DoModal(), int(QDialog::Rejected));
}

void DialogTest::displayStyleApplyReopensWhereItWas() {
  QtView q;
  q.view.Animation = true;
  QPoint place;
  onModal([&](QDialog* d) {
    auto* ds = as<dvz::DVZDisplayStyle>(d);
    ds->move(120, 90);
    place = ds->frameGeometry().topLeft();
    ds->ballSize->setText("0.5");
    click(ds->apply);
    onModal([&](QDialog* again) {
      auto* ds2 = as<dvz::DVZDisplayStyle>(again);
      QCOMPARE(ds2->frameGeometry().topLeft(), place);
      QCOMPARE(ds2->ballSize->text(), QString("0.5"));
      QVERIFY(!q.view.Animation);  // paused while the dialog runs
      click(ds2->ok);
    });
  });
  q.view.OnCommand(dvz::ID_DISPLAY_STYLE);
  QCOMPARE(q.view.Display.BallSize, 0.5f);
  QVERIFY(q.view.Animation);
  const std::string written = dvztest::readtext(q.user("Settings.txt"));
  QVERIFY(written.find("\nBallSize\t\t0.500000\n") != std::string::npos);

  // Load default, then Cancel: neither the scene nor the file changes.
  onModal([](QDialog* d) {
    auto* ds = as<dvz::DVZDisplayStyle>(d);
    click(ds->loadDefault);
    QCOMPARE(ds->ballSize->text(), QString("0.25"));
    click(ds->cancel);
  });
  q.view.OnCommand(dvz::ID_DISPLAY_STYLE);
  QCOMPARE(q.view.Display.BallSize, 0.5f);
  QCOMPARE(dvztest::readtext(q.user("Settings.txt")), written);
}

void DialogTest::colorSettingsSaveAndApply() {
  QtView q;
  PickerAnswer picker(dvz::PickedColor{255, 128, 0});
  // Save Settings, then Cancel: the file holds the new colour, the scene not.
  onModal([](QDialog* d) {
    auto* cs = as<dvz::color_setting>(d);
    click(cs->change[0]);
    QCOMPARE(cs->swatches[0]->Color(), QColor(255, 128, 0));
    click(cs->saveSettings);
    click(cs->cancel);
  });
  q.view.OnCommand(dvz::ID_COLOR_SETTINGS);
  QCOMPARE(q.view.Display.BackgroundColor, (dvz::Vec3{0, 0, 0}));
  const std::string colours = dvztest::readtext(q.user("Colors.txt"));
  QVERIFY(colours.find("\nBackgroundColor\t\t\t255.00\t128.00\t0.00\nPrimaryLayer1Color\t\t0.00\t0.00\t255.00\n") !=
          std::string::npos);
  QCOMPARE(q.recorder.messages.back(), std::string("Settings saved"));
  // OK takes a changed level colour into the scene and the loaded map.
  QVERIFY(q.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  onModal([](QDialog* d) {
    auto* cs = as<dvz::color_setting>(d);
    click(cs->change[2]);
    click(cs->ok);
  });
  q.view.OnCommand(dvz::ID_COLOR_SETTINGS);
  const float half = 128.0f / 255;
  QCOMPARE(q.view.Display.PrimaryLayerColor[3], 1.0f);
  QCOMPARE(q.view.Display.PrimaryLayerColor[4], half);
  QCOMPARE(q.view.Maps[0]->levelColors[1], (dvz::Vec3{1, half, 0}));
}

void DialogTest::swatchesHoldColoursBeyondTheRange() {
  // Colors.txt and atomar2.txt reach the swatches as they stand: a component
  // of 1e30 is full, not cut from an integer it does not fit.
  dvz::ColorSwatch swatch(nullptr);
  swatch.SetColor(1e30f, -1e30f, 300.0f);
  QCOMPARE(swatch.Color(), QColor(255, 0, 255));
  swatch.SetColor(127.9f, 0.5f, 255.0f);
  QCOMPARE(swatch.Color(), QColor(127, 0, 255));
}

void DialogTest::levelDialogScrollEnterAndOk() {
  QtView q;
  QVERIFY(q.view.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  dvz::DensityMap& map = *q.view.Maps[0];
  const float lo = map.minimum, hi = map.maximum;
  QVERIFY(hi > lo);
  q.view.OnCommand(dvz::ID_LEVEL_CONTROL_PRIMARY);
  dvz::CDVZLevelControl* d = q.dialogs.LevelDialog(0);
  QVERIFY(d != nullptr && d->isVisible() && d->likeLines->isVisible());
  const int start = dvz::LevelToPosition(map.levels[0], lo, hi, true);
  QCOMPARE(d->bars[0]->value(), start);

  // One step right: the level follows at once.
  d->bars[0]->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(d->bars[0]->value(), start + 1);
  QCOMPARE(q.posted.back(), int(dvz::PRIMARY_LEVELS_APPLY));
  QCOMPARE(map.levels[0], dvz::PositionToLevel(start + 1, lo, hi, true));
  // A page step moves nothing but still applies.
  const size_t count = q.posted.size();
  const int second = d->bars[1]->value();
  d->bars[1]->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QCOMPARE(d->bars[1]->value(), second);
  QCOMPARE(q.posted.size(), count + 1);

  // Enter applies a typed level, kept in the map's range, and stays open.
  d->levels[1]->setText("1e9");
  d->visible[2]->setChecked(false);
  QTest::keyClick(d->levels[1], Qt::Key_Return);
  QVERIFY(d->isVisible());
  QCOMPARE(map.levels[1], hi);
  QCOMPARE(d->bars[1]->value(), dvz::LevelToPosition(hi, lo, hi, true));
  QCOMPARE(map.levelVisible[2], uint8_t(0));
  // The logarithmic scale spreads the low levels.
  click(d->exponential);
  QVERIFY(!d->linear->isChecked());
  d->bars[2]->triggerAction(QAbstractSlider::SliderSingleStepSub);
  QCOMPARE(map.levels[2], dvz::PositionToLevel(d->ScrollPos[2], lo, hi, false));

  // OK applies and closes; the view hides the window and keeps the values.
  click(d->ok);
  QCOMPARE(q.posted.back(), int(dvz::PRIMARY_LEVELS_CLOSED));
  QCOMPARE(q.posted[q.posted.size() - 2], int(dvz::PRIMARY_LEVELS_APPLY));
  QVERIFY(!d->isVisible() && !q.view.LevelDialogOpen(0));
  const float kept = map.levels[1];
  // Opened again it starts linear from the map's values.
  q.view.OnCommand(dvz::ID_LEVEL_CONTROL_PRIMARY);
  QVERIFY(d->isVisible() && d->linear->isChecked());
  QVERIFY(std::abs(d->levels[1]->text().toFloat() - kept) < 1e-3f);
  // Escape closes without undoing.
  QTest::keyClick(d, Qt::Key_Escape);
  QVERIFY(!d->isVisible());
  QCOMPARE(q.posted.back(), int(dvz::PRIMARY_LEVELS_CLOSED));
}

void DialogTest::levelDialogOfAFlatMap() {
  // A map of zero range: bars at 0, every scrolled level at the minimum.
  dvz::LevelDialogValues values;
  values.minimum = values.maximum = 4;
  values.levels = {4, 4, 4};
  values.heightMax = 3;
  std::vector<int> posted;
  dvz::CDVZLevelControlSecondary d(values, [&posted](int m) { posted.push_back(m); });
  d.Open();
  QVERIFY(!d.likeLines->isVisible());
  for (QScrollBar* bar : d.bars) QCOMPARE(bar->value(), 0);
  d.bars[0]->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(values.levels[0], 4.0f);
  QCOMPARE(posted, std::vector<int>{dvz::SECONDARY_LEVELS_APPLY});
  // The height's spin steps apply too.
  d.height->stepUp();
  QCOMPARE(values.section2D, 1);
  QCOMPARE(posted.size(), size_t(2));
  d.OnCancel();
  QCOMPARE(posted.back(), int(dvz::SECONDARY_LEVELS_CLOSED));
}

void DialogTest::levelDialogBarsLeaveTheOtherLevels() {
  // Level 1's arrow, clicked with the mouse, moves level 1 alone: the other
  // levels keep their texts, their bars and their values in the map.
  QtView q;
  QVERIFY(q.view.LoadFouMap(dvztest::examplemap(), 0));
  dvz::DensityMap& map = *q.view.Maps[0];
  const float lo = map.minimum, hi = map.maximum;
  q.view.OnCommand(dvz::ID_LEVEL_CONTROL_PRIMARY);
  dvz::CDVZLevelControl* d = q.dialogs.LevelDialog(0);
  QVERIFY(d != nullptr && d->isVisible());
  QScrollBar* bar = d->bars[0];
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Horizontal;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.pageStep = bar->pageStep();
  option.singleStep = bar->singleStep();
  option.subControls = QStyle::SC_All;
  const QPoint arrow =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).center();
  const auto clicks = [&](int n) {
    for (int k = 0; k < n; ++k) QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
  };
  const auto levelsshown = [d] {
    return std::array<QString, 3>{d->levels[0]->text(), d->levels[1]->text(), d->levels[2]->text()};
  };
  const auto positions = [d] {
    return std::array<int, 3>{d->bars[0]->value(), d->bars[1]->value(), d->bars[2]->value()};
  };

  // The map's levels lie at 0.1, 0.4 and 0.7 of its range; the bars at 10,
  // 40 and 70, not one short.
  QCOMPARE(positions(), (std::array<int, 3>{10, 40, 70}));
  QCOMPARE(d->levels[2]->text(), QString("4.01429"));
  const std::array<float, 3> before = map.levels;
  const std::array<QString, 3> shown = levelsshown();
  clicks(15);
  QCOMPARE(positions(), (std::array<int, 3>{25, 40, 70}));
  QCOMPARE(q.posted.size(), size_t(15));
  QCOMPARE(d->levels[0]->text(), dvz::FixedText(dvz::PositionToLevel(25, lo, hi, true), 4).rightJustified(8));
  QCOMPARE(map.levels[0], d->levels[0]->text().toFloat());
  for (size_t i = 1; i < 3; ++i) {
    QCOMPARE(d->levels[i]->text(), shown[i]);
    // The map holds the level as the dialog shows it, to six digits.
    QCOMPARE(map.levels[i], shown[i].toFloat());
    QVERIFY(std::abs(map.levels[i] - before[i]) <= 5e-6f * std::abs(before[i]));
  }

  // A typed level between two positions stays as typed while level 1 moves;
  // so does it on the logarithmic scale and after a page step of its own bar.
  d->levels[2]->setText("4");
  click(d->apply);
  QCOMPARE(map.levels[2], 4.0f);
  const int place = d->bars[2]->value();
  QCOMPARE(place, dvz::LevelToPosition(4, lo, hi, true));
  clicks(3);
  click(d->exponential);
  clicks(2);
  d->bars[2]->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QCOMPARE(positions(), (std::array<int, 3>{30, 40, place}));
  QCOMPARE(d->levels[1]->text(), shown[1]);
  QCOMPARE(d->levels[2]->text(), QString("4"));
  QCOMPARE(map.levels[2], 4.0f);
  QCOMPARE(map.levels[0], d->levels[0]->text().toFloat());
  QCOMPARE(d->levels[0]->text(), dvz::FixedText(dvz::PositionToLevel(30, lo, hi, false), 4).rightJustified(8));
}

void DialogTest::periodicTableRoundTrip() {
  QtView q;
  dvz::CDVZView& v = q.view;
  const int count = std::min(106, v.ElementCount);
  QVERIFY(count > 2);
  auto entries = std::make_unique<dvz::PeriodicEntries>();
  dvz::PeriodicEntriesFromRecords(v.Elements, count, *entries);
  PickerAnswer picker(dvz::PickedColor{10, 20, 30});
  dvz::DVZPeriodicTable table(*entries, count, v.Paths());
  table.show();
  // Hydrogen's cell changes entry 1; a click between cells changes nothing.
  const auto h = dvz::CellRect(0, 0);
  QTest::mouseClick(table.grid, Qt::LeftButton, {}, QPoint(h[0] + 12, h[1] + 12));
  QCOMPARE((*entries)[1].red, 10.0f);
  QCOMPARE((*entries)[1].blue, 30.0f);
  const float heliumred = (*entries)[2].red;
  QTest::mouseClick(table.grid, Qt::LeftButton, {}, QPoint(h[2] + 1, h[1] + 12));
  QCOMPARE((*entries)[2].red, heliumred);
  QCOMPARE(dvz::EntryAtLeftClick(20, 240), 104);
  QCOMPARE(dvz::EntryAtRightClick(20, 240), 0);
  // A right click edits the weight; the editor shows the place in the table.
  const auto he = dvz::CellRect(0, 31);
  onModal([](QDialog* d) {
    auto* editor = as<dvz::EditParametersWindow>(d);
    QCOMPARE(editor->numberEdit->text(), QString("2"));
    QCOMPARE(editor->nameEdit->text(), QString("He"));
    editor->weightEdit->setText("5.5");
    QTest::keyClick(editor, Qt::Key_Return);
  });
  QTest::mouseClick(table.grid, Qt::RightButton, {}, QPoint(he[0] + 12, he[1] + 12));
  QCOMPARE((*entries)[2].weight, 5.5f);

  click(table.saveProperties);
  QCOMPARE(q.recorder.messages.back(), std::string("Properties saved."));
  // Read back by the engine's reader: every column as the table held it.
  std::array<dvz::ElementRecord, dvz::MAXELEMENTS> records{};
  int read = 0;
  QVERIFY(dvz::ReadElementRecords(v.Paths().user("atomar2.txt"), records, read));
  std::array<dvz::ElementRecord, dvz::MAXELEMENTS> shipped{};
  int total = 0;
  QVERIFY(dvz::ReadElementRecords(v.Paths().shipped("DefaultAtomar2.txt"), shipped, total));
  QCOMPARE(read, total);
  for (int k = 1; k <= count; ++k) {
    const dvz::PeriodicEntry& e = (*entries)[static_cast<size_t>(k)];
    const dvz::ElementRecord& r = records[static_cast<size_t>(k - 1)];
    QCOMPARE(r.elementSymbol, shipped[static_cast<size_t>(k - 1)].elementSymbol);
    QVERIFY(std::abs(r.covalentRadius - e.covalentRadius) < 1e-4f);
    QVERIFY(std::abs(r.vdwRadius - e.vdwRadius) < 1e-4f);
    QVERIFY(std::abs(r.bondTolerance - e.bondTolerance) < 1e-4f);
    QVERIFY(std::abs(r.weight - e.weight) < 1e-5f);
    QVERIFY(std::abs(r.red * 255 - e.red) < 0.51f && std::abs(r.blue * 255 - e.blue) < 0.51f);
  }
  // The elements past the table's, and the GRAR column that the engine does
  // not hold, keep the default file's values.
  const std::string written = dvztest::readtext(v.Paths().user("atomar2.txt"));
  QVERIFY(written.find("\n1\t31.0\t31.0\t120.0\t0.20\tH\t1.008000\t 10\t 20\t 30\n") != std::string::npos);
  QVERIFY(written.find("-100.0") == std::string::npos);
  for (int k = count; k < total; ++k)
    QCOMPARE(records[static_cast<size_t>(k)].weight, shipped[static_cast<size_t>(k)].weight);

  // Load default puts the shipped values back.
  click(table.loadDefault);
  QCOMPARE((*entries)[1].red, 255.0f);
  QCOMPARE((*entries)[2].weight, shipped[1].weight);
  QCOMPARE(q.recorder.messages.back(), std::string("Default colors loaded."));
}

void DialogTest::sgSetupShowsOrEdits() {
  dvz::QtDialogs dialogs;
  dvz::SgSetupValues shown;
  shown.Editable = 0;
  shown.ToCell = {2, 1, 3};
  shown.Symbol = "P21/c";
  onModal([](QDialog* d) {
    auto* sg = as<dvz::DVZSGsetup>(d);
    for (QLineEdit* e : {sg->from[0], sg->to[2]}) QVERIFY(!e->isEnabled());
    QVERIFY(!sg->standardList->isEnabled() && !sg->settingList->isEnabled());
    QCOMPARE(sg->standardList->count(), 230);
    QCOMPARE(sg->settingList->count(), 542);
    QVERIFY(!sg->nonStandard->isEnabled());
    QTest::keyClick(d, Qt::Key_Return);
  });
  QVERIFY(dialogs.SgSetup(shown));
  QCOMPARE(shown.ToCell, (std::array<int, 3>{2, 1, 3}));
  QCOMPARE(shown.Symbol, std::string("P21/c"));

  // Editable: a symbol typed that is in no list comes back as typed; the
  // other list supplies it once chosen.
  dvz::SgSetupValues edited;
  edited.Editable = 1;
  onModal([](QDialog* d) {
    auto* sg = as<dvz::DVZSGsetup>(d);
    QVERIFY(sg->standardList->isEnabled() && !sg->settingList->isEnabled());
    sg->standardList->setEditText("P 1 21/n 1");
    sg->to[0]->setText("3");
    QTest::keyClick(d, Qt::Key_Return);
  });
  QVERIFY(dialogs.SgSetup(edited));
  QCOMPARE(edited.Symbol, std::string("P 1 21/n 1"));
  QCOMPARE(edited.ToCell[0], 3);
  onModal([](QDialog* d) {
    auto* sg = as<dvz::DVZSGsetup>(d);
    click(sg->nonStandard);
    QVERIFY(sg->settingList->isEnabled() && !sg->standardList->isEnabled());
    sg->settingList->setCurrentIndex(3);
    QTest::keyClick(d, Qt::Key_Return);
  });
  QVERIFY(dialogs.SgSetup(edited));
  QCOMPARE(edited.Symbol, std::string("P121"));
  QCOMPARE(edited.UseNonStandard, 1);
}

void DialogTest::sgSetupBoundsTheCellCopies() {
  // The view's command with the dialog's own data exchange: a range of more
  // than 1000 cell copies is refused and the range in force stays; one
  // within the bound is taken and its lists are built, the largest (the
  // last row) among them.
  dvztest::AppFixture app({dvztest::examplemap().string()});
  struct Row {
    std::array<const char*, 6> typed;  // from x, y, z, then to x, y, z (first cell past the range)
    const char* refusal;               // nullptr where the range is taken
  };
  const char* bound = "at most 1000 cell copies";
  const Row rows[] = {
      {{"0", "0", "0", "10000", "10000", "1"}, bound},
      {{"-1000", "0", "0", "1", "1", "1"}, bound},
      {{"0", "0", "0", "11", "10", "10"}, bound},
      {{"0", "0", "0", "1", "1", "x"}, "To (Z - axis) must be an integer."},
      {{"0", "1.5", "0", "1", "1", "1"}, "From (Y - axis) must be an integer."},
      {{"0", "0", "0", "1", "1", "-2147483648"},
       "To (Z - axis) must be an integer between -2147483647 and 2147483647."},  // no last cell
      {{"0", "0", "0", "2147483647", "2", "-2147483647"}, nullptr},  // empty along c
      {{"-5", "0", "0", "5", "10", "10"}, nullptr},
  };
  for (const Row& row : rows) {
    app.recorder.messages.clear();
    app.dialogs.sgSetup = [&row](dvz::SgSetupValues& values) {
      dvz::DVZSGsetup dialog(values);
      dialog.UpdateData(false);
      for (size_t i = 0; i < 3; ++i) {
        dialog.from[i]->setText(row.typed[i]);
        dialog.to[i]->setText(row.typed[3 + i]);
      }
      return dialog.UpdateData(true);  // refused: the dialog stays open, then Cancel
    };
    const dvz::SpaceGroupSetup before = app.view.SgSetup;
    app.view.OnCommand(dvz::ID_SG_SETUP);
    if (!row.refusal) {
      QCOMPARE(app.view.SgSetup.From[0], std::atoi(row.typed[0]));
      QCOMPARE(app.view.SgSetup.To[0], std::atoi(row.typed[3]) - 1);
      app.paint();
      QCOMPARE(app.view.StructureListsDirty, 0);
      QVERIFY(app.recorder.messages.empty());
    } else {
      QCOMPARE(app.recorder.messages.size(), size_t(1));
      QVERIFY2(app.recorder.messages[0].find(row.refusal) != std::string::npos,
               app.recorder.messages[0].c_str());
      QCOMPARE(app.view.SgSetup.From, before.From);
      QCOMPARE(app.view.SgSetup.To, before.To);
    }
  }
  QCOMPARE(app.view.SgSetup.To, (std::array<int, 3>{4, 9, 9}));
}

void DialogTest::sgSetupRefusesACellBeyondTheBound() {
  // 2000 carbon atoms 3 A apart: Fm-3m would fill 384000 atoms into the cell,
  // far beyond the 10000 that its lists hold, in molecule mode as in atom
  // mode. Refused before anything is made, with the group, the range and the
  // structure in force kept; a group within the bound is taken.
  QTemporaryDir config;
  dvztest::DialogDouble dialogs;
  std::ostringstream out;
  dvz::CDVZView v(dvztest::settingspaths(config), {}, dialogs, out);
  std::string atoms = "atoms\n2000\n14\n";
  for (int n = 0; n < 2000; ++n) {
    atoms += "C" + std::to_string(n + 1) + "\n6\n1\n0\n";
    for (int i : {n % 10, n / 10 % 10, n / 100}) atoms += std::to_string((0.5 + i) * 3 / 60) + "\n";
    atoms += "0\n0\n0\n0\n0\n0\n0\n";
  }
  const std::string path = config.filePath("spread.fou").toStdString();
  std::ofstream(path) << dvztest::foufile(atoms, "60\n0\n0\n0\n60\n0\n0\n0\n60\n");
  QVERIFY(v.LoadFouMap(path, 0));
  std::string symbol;
  dialogs.sgSetup = [&symbol](dvz::SgSetupValues& values) {
    values.Symbol = symbol;
    values.ToCell = {3, 3, 3};
    return true;
  };
  for (const int organic : {1, 0}) {
    dialogs.displayStyle = [organic](dvz::DisplayStyleRun& run) {
      run.values.Organic = organic;
      return true;
    };
    v.OnCommand(dvz::ID_DISPLAY_STYLE);
    QCOMPARE(v.Structures[0]->moleculeMode, organic != 0);
    const dvz::CrystalStructure* before = v.Structures[0].get();
    dvztest::MessageRecorder recorder;
    symbol = "Fm-3m";
    v.OnCommand(dvz::ID_SG_SETUP);
    QCOMPARE(recorder.messages,
             (std::vector<std::string>{"There is more than 10000 atoms in unit cell!", "FillInUnitCell returns false"}));
    QCOMPARE(v.SgSetup.symbol, std::string("P1"));
    QCOMPARE(v.SgSetup.To, (std::array<int, 3>{0, 0, 0}));
    QCOMPARE(v.Structures[0].get(), before);
    QCOMPARE(v.Structures[0]->spaceGroupSymbol, std::string("P1"));
    if (organic != 0)
      QCOMPARE(v.Structures[0]->generatedMolecules.size(), size_t(1));
    else
      QCOMPARE(v.Structures[0]->cellAtoms.size(), size_t(2000));
  }
  dvztest::MessageRecorder recorder;
  symbol = "P-1";
  v.OnCommand(dvz::ID_SG_SETUP);
  QVERIFY(recorder.messages.empty());
  QCOMPARE(v.SgSetup.symbol, std::string("P-1"));
  QCOMPARE(v.SgSetup.To, (std::array<int, 3>{2, 2, 2}));
  QCOMPARE(v.Structures[0]->cellAtoms.size(), size_t(4000));
}

void DialogTest::displayStyleRefusesSizesOutOfRange() {
  // Each size and resolution field alone: no finite number within its range,
  // and text that is no number, is refused with a message that names the
  // field and its range; the member keeps its value.
  QTemporaryDir config;
  struct Field {
    const char* name;
    QLineEdit* dvz::DVZDisplayStyle::*edit;
    float dvz::DisplayStyleValues::*member;
    float least, most;  // least 0: any number above 0
    const char* range;
  };
  using D = dvz::DVZDisplayStyle;
  using V = dvz::DisplayStyleValues;
  const char* widths = "greater than 0 and at most 100";
  const char* radii = "greater than 0 and at most 10";
  const char* spheres = "from 3 to 24";
  const char* cylinders = "from 3 to 16";
  const Field fields[] = {{"Line Size", &D::lineSize, &V::LineSize, 0, 100, widths},
                          {"Ball size", &D::ballSize, &V::BallSize, 0, 10, radii},
                          {"Cylinder size", &D::cylinderSize, &V::CylinderSize, 0, 10, radii},
                          {"Scaled factor", &D::scaledFactor, &V::ScaledFactor, 0, 10, radii},
                          {"Map line size", &D::mapLineSize, &V::MapLineSize, 0, 100, widths},
                          {"Map cylinder size", &D::mapCylinderSize, &V::MapCylinderSize, 0, 10, radii},
                          {"Unit cell line size", &D::unitCellLineSize, &V::UnitCellLineSize, 0, 100, widths},
                          {"Ball resolution", &D::ballResolution, &V::BallResolution, 3, 24, spheres},
                          {"Cylinder resolution", &D::cylinderResolution, &V::CylinderResolution, 3, 16, cylinders},
                          {"Scaled ball resolution", &D::scaledBallResolution, &V::ScaledBallResolution, 3, 24,
                           spheres},
                          {"Map cylinder resolution", &D::mapCylinderResolution, &V::MapCylinderResolution, 3, 16,
                           cylinders}};
  const float none = std::nanf("");
  const std::pair<const char*, float> values[] = {{"0", 0},          {"-5", -5},      {"-1", -1},   {"nan", none},
                                                  {"1e-50", 0},      {"1e30", 1e30f}, {"inf", none}, {"wide", none},
                                                  {"0.5", 0.5f},     {"2.9", 2.9f},   {"3", 3},     {"16", 16},
                                                  {"16.5", 16.5f},   {"24", 24},      {"24.5", 24.5f}};
  for (const Field& field : fields)
    for (const auto& [text, value] : values) {
      const QString row = QString("%1 = %2").arg(field.name, text);
      const bool taken = value <= field.most && (field.least > 0 ? value >= field.least : value > 0);
      dvztest::MessageRecorder recorder;
      dvz::DisplayStyleRun run;
      run.values = dvz::DisplayStyleOf(dvz::DisplaySettings{});
      const float old = run.values.*field.member;
      dvz::DVZDisplayStyle dialog(run, dvztest::settingspaths(config));
      dialog.UpdateData(false);
      (dialog.*field.edit)->setText(text);
      QVERIFY2(dialog.UpdateData(true) == taken, qPrintable(row));
      QCOMPARE(run.values.*field.member, taken ? value : old);
      if (taken) {
        QVERIFY2(recorder.messages.empty(), qPrintable(row));
      } else {
        const std::string message = std::string(field.name) + " must be a number " + field.range + ".";
        QVERIFY2(recorder.messages == std::vector<std::string>{message},
                 qPrintable(row + ": " + QString::fromStdString(recorder.messages.empty() ? "" : recorder.messages[0])));
      }
    }
}

void DialogTest::pictureSizeRefusesOutOfRange() {
  // Each refusal names its field.
  dvztest::MessageRecorder recorder;
  dvz::QtDialogs dialogs;
  int width = 640, height = 480;
  onModal([](QDialog* d) {
    auto* ps = as<dvz::CDVZPictureSetup>(d);
    QCOMPARE(ps->width->text(), QString("640"));
    ps->width->setText("5001");
    QTest::keyClick(d, Qt::Key_Return);
    QVERIFY(d->isVisible());  // refused, still open
    ps->width->setText("800");
    ps->height->setText("tall");
    QTest::keyClick(d, Qt::Key_Return);
    QVERIFY(d->isVisible());
    ps->height->setText("480");
    QTest::keyClick(d, Qt::Key_Return);
  });
  QVERIFY(dialogs.PictureSize(width, height));
  QCOMPARE(width, 800);
  QCOMPARE(height, 480);
  QCOMPARE(recorder.messages, (std::vector<std::string>{"Width must be an integer between 1 and 5000.",
                                                        "Height must be an integer between 1 and 5000."}));
}

void DialogTest::viewTakesTheDialogsValues() {
  QTemporaryDir config;
  dvztest::DialogDouble dialogs;
  std::ostringstream out;
  dvz::CDVZView v(dvztest::settingspaths(config), {}, dialogs, out);
  // Display style: Apply runs the dialog again with the values applied;
  // bonds are hidden only with scaled balls.
  std::vector<int> markers;
  dialogs.displayStyle = [&markers](dvz::DisplayStyleRun& run) {
    markers.push_back(run.ReopenMarker);
    run.values.DisplayStyle = 2;
    run.values.BondsVisible = 0;
    run.values.Red = 255;
    run.ReopenMarker = markers.size() == 1 ? 1 : run.ReopenMarker;
    return true;
  };
  v.OnCommand(dvz::ID_DISPLAY_STYLE);
  QCOMPARE(markers, (std::vector<int>{-1, 0}));
  QCOMPARE(v.Display.DisplayStyle, 2);
  QCOMPARE(v.Display.BondsVisible, 1);
  QCOMPARE(v.Display.BondColor[0], 1.0f);
  // A change of Organic refills the primary structure in the other mode.
  QVERIFY(v.LoadFouMap(dvztest::mapfixture("cartesian.fou"), 0));
  QVERIFY(v.Structures[0]->moleculeMode);
  dialogs.displayStyle = [](dvz::DisplayStyleRun& run) {
    run.values.Organic = 0;
    return true;
  };
  v.OnCommand(dvz::ID_DISPLAY_STYLE);
  QCOMPARE(v.Display.Organic, 0);
  QVERIFY(!v.Structures[0]->moleculeMode);
  QVERIFY(!v.Structures[0]->cellAtoms.empty());
  // General setup: a distance that is no number gives 0.
  dialogs.generalSetup = [](dvz::GeneralSetupValues& values) {
    if (values.distance != "3.000") return false;
    values.picking = 1;
    values.projection = 1;
    values.distance = "far";
    return true;
  };
  v.OnCommand(dvz::ID_GENERAL_SETUP);
  QCOMPARE(v.PickingMode, 1);
  QCOMPARE(v.Projection, 1);
  QCOMPARE(v.DistanceLimit, 0.0f);
  // Space-group setup: the dialog shows the first cell past the range.
  v.SgSetup.To = {1, 1, 1};
  v.HiddenNames = {3};
  dialogs.sgSetup = [](dvz::SgSetupValues& values) {
    if (values.ToCell != std::array<int, 3>{2, 2, 2}) return false;
    values.FromCell = {-1, 0, 0};
    values.ToCell = {1, 3, 1};
    values.Symbol = "P-1";
    return true;
  };
  v.OnCommand(dvz::ID_SG_SETUP);
  QCOMPARE(v.SgSetup.From, (std::array<int, 3>{-1, 0, 0}));
  QCOMPARE(v.SgSetup.To, (std::array<int, 3>{0, 2, 0}));
  QCOMPARE(v.SgSetup.symbol, std::string("P-1"));
  QVERIFY(v.HiddenNames.empty());
  // Periodic table: one-letter symbols padded, colours 0 to 255, GRAR -1.
  dialogs.periodicTable = [](dvz::PeriodicEntries& entries, int held) {
    if (held < 2 || entries[1].elementSymbol != "H " || entries[1].GRAR != -1.0f) return false;
    entries[1].weight = 2.0f;
    entries[1].green = 0;
    return true;
  };
  v.OnCommand(dvz::ID_PERIODIC_TABLE);
  QCOMPARE(v.Elements[0].weight, 2.0f);
  QCOMPARE(v.Elements[0].green, 0.0f);
  QCOMPARE(v.Elements[0].elementSymbol, std::string("H"));
}

void DialogTest::floatFieldsRefuseWhatIsNoFiniteNumber() {
  // Every field of the plain float exchange: the periodic table's editor and
  // the three levels. What is no finite float is refused with a message that
  // names the field, and the member keeps its value; a number is taken.
  dvz::EditParametersWindow editor;
  editor.weight = 12, editor.COVR = 0.76f, editor.GRAR = 0.76f, editor.tolerance = 0.2f, editor.VDWR = 1.7f;
  dvz::LevelDialogValues values;
  values.levels = {1, 2, 3};
  dvz::CDVZLevelControlPrimary levels(values, nullptr);
  struct Field {
    dvz::ExchangeDialog* dialog;
    QLineEdit* edit;
    float* member;
    std::string name;
  };
  const Field fields[] = {{&editor, editor.weightEdit, &editor.weight, "Weight"},
                          {&editor, editor.covrEdit, &editor.COVR, "COVR"},
                          {&editor, editor.grarEdit, &editor.GRAR, "GRAR"},
                          {&editor, editor.toleranceEdit, &editor.tolerance, "Tolerance"},
                          {&editor, editor.vdwrEdit, &editor.VDWR, "VDWR"},
                          {&levels, levels.levels[0], &values.levels[0], "Layer1 value"},
                          {&levels, levels.levels[1], &values.levels[1], "Layer2 value"},
                          {&levels, levels.levels[2], &values.levels[2], "Layer3 value"}};
  for (const Field& field : fields)
    for (const char* text : {"nan", "-nan", "NAN", "inf", "-inf", "1e39", "-1e39", "2.5"}) {
      const QString row = QString::fromStdString(field.name) + " = " + text;
      dvztest::MessageRecorder recorder;
      const float before = *field.member;
      field.dialog->UpdateData(false);
      field.edit->setText(text);
      const bool taken = std::string(text) == "2.5";
      QVERIFY2(field.dialog->UpdateData(true) == taken, qPrintable(row));
      QCOMPARE(*field.member, taken ? 2.5f : before);
      const std::vector<std::string> said{field.name + " must be a finite number."};
      QVERIFY2(recorder.messages == (taken ? std::vector<std::string>{} : said), qPrintable(row));
      *field.member = before;
    }
}

void DialogTest::notANumberReachesNoElementNorLevel() {
  // Periodic Table, right click on carbon, nan as VDWR, OK: refused; then
  // Save properties writes the element file with carbon as it was, and the
  // table's OK leaves the engine's carbon as it was.
  QtView q;
  dvz::CDVZView& v = q.view;
  const dvz::ElementRecord carbon = v.Elements[5];
  QCOMPARE(carbon.elementSymbol, std::string("C"));
  QPoint cell;
  for (int i = 0; i < dvz::TABLEROWS; ++i)
    for (int j = 0; j < dvz::TABLECOLUMNS; ++j)
      if (dvz::GridEntry(i, j) == 6) cell = QPoint(dvz::CellRect(i, j)[0] + 12, dvz::CellRect(i, j)[1] + 12);
  onModal([&](QDialog* d) {
    auto* table = as<dvz::DVZPeriodicTable>(d);
    onModal([](QDialog* e) {
      auto* editor = as<dvz::EditParametersWindow>(e);
      QCOMPARE(editor->nameEdit->text(), QString("C "));
      editor->vdwrEdit->setText("nan");
      QTest::keyClick(editor, Qt::Key_Return);
      QVERIFY(editor->isVisible());
      editor->reject();
    });
    QTest::mouseClick(table->grid, Qt::RightButton, {}, cell);
    click(table->saveProperties);
    click(table->ok);
  });
  v.OnCommand(dvz::ID_PERIODIC_TABLE);
  QCOMPARE(q.recorder.messages, (std::vector<std::string>{"VDWR must be a finite number.", "Properties saved."}));
  QCOMPARE(v.Elements[5].vdwRadius, carbon.vdwRadius);
  const std::string written = dvztest::readtext(v.Paths().user("atomar2.txt"));
  QVERIFY(written.find("nan") == std::string::npos && written.find("inf") == std::string::npos);
  std::array<dvz::ElementRecord, dvz::MAXELEMENTS> records{};
  int count = 0;
  QVERIFY(dvz::ReadElementRecords(v.Paths().user("atomar2.txt"), records, count));
  QCOMPARE(records[5].elementSymbol, std::string("C"));
  QCOMPARE(records[5].vdwRadius, carbon.vdwRadius);

  // A level typed as nan is refused by name, counts as no number, and the
  // other levels stay.
  QVERIFY(v.LoadFouMap(dvztest::examplemap(), 0));
  dvz::DensityMap& map = *v.Maps[0];
  v.OnCommand(dvz::ID_LEVEL_CONTROL_PRIMARY);
  dvz::CDVZLevelControl* d = q.dialogs.LevelDialog(0);
  QVERIFY(d != nullptr);
  const std::array<float, 3> before = map.levels;
  q.recorder.messages.clear();
  d->levels[1]->setText("nan");
  click(d->apply);
  QCOMPARE(q.recorder.messages, std::vector<std::string>{"Layer2 value must be a finite number."});
  QCOMPARE(map.levels[1], std::clamp(0.0f, map.minimum, map.maximum));
  for (size_t i : {size_t(0), size_t(2)}) QVERIFY(std::abs(map.levels[i] - before[i]) <= 5e-6f * std::abs(before[i]));
  d->OnCancel();
}

void DialogTest::refusedOrganicLeavesTheSettingsFile() {
  // Settings.txt holds Organic 0; a map of one molecule of 10000 bonds is
  // drawn in atom mode. Ticking Organic is refused: the structure stays in
  // atom mode and Settings.txt as it was, but for what else was changed and
  // taken; the next start opens the same map.
  QTemporaryDir config;
  const dvz::SettingsPaths paths = dvztest::settingspaths(config);
  dvz::DisplayStyleValues inorganic = dvz::DisplayStyleOf(dvz::DisplaySettings{});
  inorganic.Organic = 0;
  QVERIFY(dvz::WriteDisplayStyle(paths.user("Settings.txt"), inorganic));
  const std::string before = dvztest::readtext(paths.user("Settings.txt"));
  const std::string map = config.filePath("overbonded.fou").toStdString();
  std::ofstream(map) << dvztest::overbondedfou();
  dvztest::MessageRecorder recorder;
  std::ostringstream out;
  {
    dvz::QtDialogs dialogs;
    dvz::CDVZView v(paths, {}, dialogs, out);
    QVERIFY(v.LoadFouMap(map, 0));
    const dvz::CrystalStructure* structure = v.Structures[0].get();
    QVERIFY(!structure->moleculeMode);
    const std::vector<std::string> refused{"There is more than 8000 bonds!", "FillInUnitCell returns false"};
    onModal([](QDialog* d) {
      auto* ds = as<dvz::DVZDisplayStyle>(d);
      click(ds->organic);
      click(ds->ok);
    });
    v.OnCommand(dvz::ID_DISPLAY_STYLE);
    QCOMPARE(recorder.messages, refused);
    QCOMPARE(v.Display.Organic, 0);
    QCOMPARE(v.Structures[0].get(), structure);
    QVERIFY(!structure->moleculeMode);
    QCOMPARE(dvztest::readtext(paths.user("Settings.txt")), before);
    // With a size changed as well: the size is taken and written, Organic not.
    recorder.messages.clear();
    onModal([](QDialog* d) {
      auto* ds = as<dvz::DVZDisplayStyle>(d);
      click(ds->organic);
      ds->ballSize->setText("0.5");
      click(ds->ok);
    });
    v.OnCommand(dvz::ID_DISPLAY_STYLE);
    QCOMPARE(recorder.messages, refused);
    QCOMPARE(v.Display.Organic, 0);
    QCOMPARE(v.Display.BallSize, 0.5f);
    dvz::DisplayStyleValues taken = inorganic;
    taken.BallSize = 0.5f;
    QVERIFY(dvz::WriteDisplayStyle(paths.user("expected.txt"), taken));
    QCOMPARE(dvztest::readtext(paths.user("Settings.txt")), dvztest::readtext(paths.user("expected.txt")));
  }
  recorder.messages.clear();
  dvztest::DialogDouble dialogs;
  dvz::CDVZView next(paths, {map}, dialogs, out);
  QVERIFY(recorder.messages.empty());
  QVERIFY(next.Maps[0] != nullptr && !next.Structures[0]->moleculeMode);
}

void DialogTest::refusedElementChangeLeavesTheElements() {
  // dvz -organic with 2000 carbon atoms; Periodic Table, C, COVR 5, OK:
  // refused. The structure, the elements of the engine, the table that a map
  // opened later looks up and the element file stay as they were, so that
  // benzene opened next has the bonds it has in a fresh viewer.
  QTemporaryDir config;
  const std::string lattice = config.filePath("lattice.fou").toStdString();
  std::ofstream(lattice) << dvztest::latticefou();
  dvztest::DialogDouble dialogs;
  std::ostringstream out;
  dvztest::MessageRecorder recorder;
  dvz::CDVZView v(dvztest::settingspaths(config), {"-organic", lattice}, dialogs, out);
  QVERIFY(v.Structures[0] && v.Structures[0]->moleculeMode);
  const dvz::CrystalStructure* structure = v.Structures[0].get();
  const std::array<dvz::ElementRecord, dvz::MAXELEMENTS> elements = v.Elements;
  const dvz::ElementTableData table = dvz::ElementTable;
  const std::string file = dvztest::readtext(v.Paths().user("atomar2.txt"));
  dialogs.periodicTable = [](dvz::PeriodicEntries& entries, int) {
    entries[6].covalentRadius = 5;
    return true;
  };
  v.OnCommand(dvz::ID_PERIODIC_TABLE);
  QCOMPARE(recorder.messages,
           (std::vector<std::string>{"There is more than 8000 bonds!", "FillInUnitCell returns false"}));
  QCOMPARE(v.Structures[0].get(), structure);
  // The look-up lowers the table's symbols as it searches them.
  const auto same = [](const dvz::ElementRecord& a, const dvz::ElementRecord& b) {
    return QString::fromStdString(a.elementSymbol).toLower() == QString::fromStdString(b.elementSymbol).toLower() &&
           a.covalentRadius == b.covalentRadius &&
           a.vdwRadius == b.vdwRadius && a.bondTolerance == b.bondTolerance && a.weight == b.weight &&
           a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  for (size_t r = 0; r < dvz::MAXELEMENTS; ++r) {
    QVERIFY(same(v.Elements[r], elements[r]));
    QVERIFY(same(dvz::ElementTable.records[r], table.records[r]));
  }
  QCOMPARE(dvz::ElementTable.elementCount, table.elementCount);
  QCOMPARE(structure->generatedMolecules.at(0)->atoms.at(0)->covalentRadius, elements[5].covalentRadius);
  QCOMPARE(dvztest::readtext(v.Paths().user("atomar2.txt")), file);

  const auto bonds = [](const dvz::CDVZView& view) {
    size_t n = 0;
    for (const auto& molecule : view.Structures[0]->generatedMolecules) n += molecule->bondRecords.size();
    return n;
  };
  QVERIFY(v.LoadFouMap(dvztest::examplemap(), 0));
  QTemporaryDir freshconfig;
  dvztest::DialogDouble freshdialogs;
  dvz::CDVZView fresh(dvztest::settingspaths(freshconfig), {dvztest::examplemap().string()}, freshdialogs, out);
  QCOMPARE(bonds(v), bonds(fresh));
  QCOMPARE(bonds(fresh), size_t(12));  // six C-C and six C-H
}
