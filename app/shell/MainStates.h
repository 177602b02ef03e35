#pragma once
// The states of the main window that its commands and its menus share.

#include <cstdint>

// The calculation state of the open project.
enum TCalcState : int32_t {
  CalcNotStarted = 0,
  CalcRunning = 1,
  CalcPaused = 2,
  CalcStopped = 3,
  CalcCreating = 4,
  CalcNoProject = 5,
};

// The tool the user has chosen (only the tool buttons show it). The edit
// tools add up: several checked edit items give the sum of their modes.
enum TToolMode : int32_t {
  ToolNone = 0,
  ToolInspectPoint = 1,
  ToolInsert = 3,
  ToolInspectStructure = 4,
  ToolEditProperties = 6,
  ToolEditMove = 7,
  ToolEditMoveNode = 8,
  ToolCalculating = 9,
};
