// The test classes of the window tests (one source file each).
#pragma once

#include <QObject>

// The trackball's rotations and their composition.
class TrackballTest : public QObject {
  Q_OBJECT
 private slots:
  void stillMouseGivesIdentity();
  void sphereAndSheet();
  void dragTurnsTowardsTheMouse();
  void everyNinetyEighthCompositionRenormalises();
};

// The view's commands, keys, mouse and enabling rules, driven directly.
class ViewTest : public QObject {
  Q_OBJECT
 private slots:
  void menuLoaderByEnding();
  void fileFiltersInQtForm();
  void modeToggles();
  void shiftDragZooms();
  void wheelZoomsWithoutTurning();
  void keysMoveAlongTheScreenAxes();
  void hideAndShowKeys();
  void levelApplyWithoutMapChangesNothing();
  void levelApplyTakesTheValues();
  void saveMapSettingsSaysWhatItDid();
};

// The running window: mouse events, picking, menus, pictures, stereo.
class WindowTest : public QObject {
  Q_OBJECT
 private slots:
  void dragTurnsTheScene();
  void wheelScales();
  void keysReachTheView();
  void rightClickOnAtomEnablesLabel();
  void rightClickOnBackgroundClearsThePick();
  void repeatedPicksKeepNoMemory();
  void rightClicksKeepNoMemory();
  void addAtomPickAndPeaks();
  void saveBmpWritesAPictureAndKeepsTheView();
  void saveBmpCancelled();
  void menusFollowTheState();
  void toolBarButtonsFitTheDefaultWidth();
  void exportsWriteTheirFiles();
  void exportsWithNothingToWriteSaySo();
  void failedOpenKeepsTheMap();
  void commandLineLoadsMaps();
  void hardwareStereoFallsBackToMono();
  void interlacedStereoDraws();
  void levelMessagesArePosted();
  void screenshot();
};

// The settings dialogs, the level dialogs and the periodic table.
class DialogTest : public QObject {
  Q_OBJECT
 private slots:
  void displayStyleOkWritesSettingsAndCancelNothing();
  void displayStyleEnablingTable();
  void displayStyleApplyReopensWhereItWas();
  void colorSettingsSaveAndApply();
  void swatchesHoldColoursBeyondTheRange();
  void levelDialogScrollEnterAndOk();
  void levelDialogOfAFlatMap();
  void levelDialogBarsLeaveTheOtherLevels();
  void periodicTableRoundTrip();
  void sgSetupShowsOrEdits();
  void sgSetupBoundsTheCellCopies();
  void sgSetupRefusesACellBeyondTheBound();
  void displayStyleRefusesSizesOutOfRange();
  void pictureSizeRefusesOutOfRange();
  void viewTakesTheDialogsValues();
  void floatFieldsRefuseWhatIsNoFiniteNumber();
  void notANumberReachesNoElementNorLevel();
  void refusedOrganicLeavesTheSettingsFile();
  void refusedElementChangeLeavesTheElements();
};
