/*
 * Enables and disables the main window's commands for each numbered UI state. apply reads the
 * context (the panel in front, which previews are visible and how many files are listed) and sets
 * only the flags that the state names. Three private helpers switch whole groups together: the
 * action commands, the list-editing commands and the preview commands. State 0 resets every flag
 * except running, and state 8 re-enters state 1 or 2 when the list holds files.
 */
#include "app/UiCommandState.h"

namespace swde {

void UiCommandState::setActions(bool on) {
  actionButtons = on;
  mergeButton = on;
  actionMenu = on;
}

void UiCommandState::setListEditing(bool on) {
  addFiles = on;
  removeFiles = on;
  moveButtons = on;
  listPopup = on;
  movePopupEnds = on;
}

void UiCommandState::setPreview(bool on) {
  previewButton = on;
  previewCommands = on;
}

void UiCommandState::apply(int state, const Context& c) {
  const bool actionsPanel = c.visiblePanel == Panel::Actions;
  switch (state) {
    case 0: {
      // Everything off but opening an authorization document or a report.
      // A new set of flags is state 0.
      const bool wasRunning = running;
      *this = UiCommandState();
      // The reset above also clears running, so it is restored; only states 3 and 6 change it.
      running = wasRunning;
      break;
    }
    case 1:
    case 2:
      // States 1 and 2 change nothing unless the actions panel is in front. They differ only in
      // mergeButton, which only state 2 switches on.
      if (!actionsPanel) break;
      actionButtons = true;
      mergeButton = state == 2;
      actionMenu = true;  // the merge's menu item too
      stop = false;
      moveButtons = true;
      previewButton = true;
      removeFiles = true;
      listPopup = true;
      movePopupEnds = true;
      break;
    case 3:
      setActions(false);
      stop = true;
      previewButton = true;
      reportCommands = false;
      openReport = false;
      setListEditing(false);
      if (actionsPanel) previewCommands = true;
      running = true;
      break;
    case 4:
      reportCommands = true;
      openReport = true;
      copy = true;
      previewWindow = true;
      reportPopup = true;
      setActions(false);
      setListEditing(false);
      break;
    case 5:
      setActions(false);
      stop = false;
      moveButtons = false;
      setPreview(false);
      removeFiles = false;
      copy = false;
      selectAll = false;
      listPopup = false;
      movePopupEnds = false;
      break;
    case 6:
      if (actionsPanel) {
        setActions(true);
        setListEditing(true);
        setPreview(true);
      }
      stop = false;
      // When the actions panel is in front, setListEditing has already set this flag. This line
      // turns it on for other panels too, whenever at least two files are listed.
      if (c.listCount > 1) movePopupEnds = true;
      running = false;
      break;
    case 7: {
      setActions(false);
      setListEditing(false);
      setPreview(false);
      const bool reportPanel = c.visiblePanel == Panel::Report;
      previewWindow = reportPanel;
      previewWindowChecked = reportPanel && c.errorPreviewVisible;
      copy = previewWindowChecked;
      break;
    }
    case 8:
      // While an action runs, state 8 leaves every flag as it is.
      if (running) break;
      addFiles = true;
      actionMenu = true;
      previewWindow = true;
      previewWindowChecked = c.filePreviewVisible;
      copy = previewWindowChecked;
      // Two listed files lead to state 2, which enables merging. One file, or three or more, lead
      // to state 1. That state in turn acts only when the actions panel is in front.
      if (c.listCount > 0) apply(c.listCount == 2 ? 2 : 1, c);
      break;
    default:
      break;
  }
}

}  // namespace swde
