// INR, the line input editor every answer goes through, and the prompts
// built on it.
#pragma once

#include <string>

#include "core/context.h"

namespace dialogs {

// Result codes of INR.
enum InrResult : int {
  kInrDone = 0,
  kInrBadNumber = 3,
  kInrBadDate = 8,
  kInrBadBoundDate = 16,
  kInrEmpty = 18,
  kInrOutOfBounds = 19,
  kInrUp = 20,
  kInrTab = 22,
  kInrLeftEdge = 23,
  kInrCtrlC = 33,
  kInrEsc = 34,
  kInrNotFlag = 40,
  kInrRounded = 42,
  kInrRight = 1000,
  kInrF1 = 2001,  // F1..F10 = 2001..2010
  kInrAltF5 = 2026,
  kInrPgUp = 3001,
  kInrPgDn = 3002,
  kInrHome = 3003,
  kInrEnd = 3004,
};

// All thirteen arguments by reference, as callers share them between calls.
void INR(core::Context& c, int& row, int& col, int& width, std::string& type, std::string& req,
         std::string& low, std::string& high, int& fg, int& bg, int& spare, std::string& answer,
         std::string& options, int& result);

// The same arguments as one value, for callers that build them up.
struct InrArgs {
  int row = 1, col = 1, width = 1;
  std::string type = "A", req = "O", low, high;
  int fg = 7, bg = 0, spare = 7;
  std::string answer, options;
  int result = 0;
};
inline void INR(core::Context& c, InrArgs& a) {
  INR(c, a.row, a.col, a.width, a.type, a.req, a.low, a.high, a.fg, a.bg, a.spare, a.answer,
      a.options, a.result);
}

// The prompts: INR with requirement "O", no bounds, spare colour 7; the
// answer comes back in capitals and input_aborted is set (1 for results 20,
// 23, 34). Each returns INR's result code.
int ASKFIELD(core::Context& c, int row, int col, int width, const std::string& type,
             std::string& answer, std::string& second);
int ASKINVERSE(core::Context& c, int row, int col, int width, const std::string& type,
               std::string& answer, std::string& second);
int ASKTEXT(core::Context& c, int row, int col, int width, std::string& answer);
int ASKINT(core::Context& c, int row, int col, int width, std::string& answer, bool empty_first);
// PAUSE at row 1, column 1 in its continue-only form.
void PAUSETOP(core::Context& c);

}  // namespace dialogs
