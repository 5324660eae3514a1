// GO, the one way files are opened, created and deleted, through the drive
// mapping table "GDRVTBL.1"; and its helpers.
#pragma once

#include <cstdint>
#include <string>

#include "core/context.h"

namespace fileaccess {

// Error numbers of GO beyond those of the file services.
enum GoError : int { kGoBadMode = 1, kGoBadDrive = 57, kGoBadName = 64, kGoBadDir = 76 };

// Opens `name` on `fileno` by mode "I", "O", "A" (output written on at the
// end of what the file holds), "R" (records of `reclen`) or deletes it
// ("K"). Two modes for the files the run makes for itself: "N" a new file
// that takes name's place only by Dos::commit_as, "S" the run's own record
// file (Dos::open_new, Dos::open_own_records). error := 0, or the error
// number; drive and directory are always as before on return.
void GO(core::Context& c, std::string& name, int& fileno, int& reclen, std::string& mode,
        int& error);
// Convenience form: returns the error number. limit: for mode "I", a file
// of more bytes is refused before it is read (Dos::open_input).
int go(core::Context& c, const std::string& name, int fileno, int reclen, const std::string& mode,
       size_t limit = SIZE_MAX);

// mode 1 splits a file path, mode 2 a mapped path. status 0 valid, 1 bad
// drive part, 3 bad name part.
void SPLITPATH(int mode, const std::string& path, std::string& drive, std::string& dir,
               std::string& name, int& status);
// status 0 mapped (outputs set), 1 not mapped (outputs empty).
void DRVMAP(core::Context& c, int fileno, const std::string& letter, std::string& drive,
            std::string& dir, int& status);
void CURDIR(core::Context& c, std::string& dir, std::string& drive, int& status);
void SETDRVDIR(core::Context& c, const std::string& drive, const std::string& dir, int& status);
void GOTODRIVE(core::Context& c, const std::string& path, int& status);
void MAPPATH(core::Context& c, std::string& path);

}  // namespace fileaccess
