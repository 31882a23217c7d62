// SPDX-License-Identifier: MIT
// The steps of a build: the palette chosen, the sheet picture read (through
// that palette where its indices are not to be taken as they are), the
// description cut from it, the bank checked and written complete. Each step
// prints its own failure and returns the exit status, 0 when it succeeded;
// what builds as asked but may not be what was meant goes to `warnings`, to
// be printed after the run's own messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gob_bank.h"
#include "palette_mapping.h"
#include "sheet_description.h"
#include "sheet_names.h"
#include "sheet_output.h"
#include "sheet_picture.h"

// The palette that a build finds each pixel's index through: -p's, or the
// one that the description records, which a plain build takes only where
// the picture's own colours are not those of its indices there.
struct build_palette {
    std::optional<sheet_palette> colours;
    bool recorded = false;
    std::string name; // as messages name it
};

// The sheet picture as a build has read it.
struct sheet_read {
    sheet_colour_picture picture;
    palette_mapping mapping; // its canvas: the indices that the images are cut from
    bool mapped = false;     // the indices were found by colour
    bool by_colour = false;  // the picture was read in colours and mapped; `mapping` marks what it lacks
};

// Mapping a sheet through its own palette would find every index unchanged,
// reordered entries included: -p naming the sheet picture itself is refused.
int refuse_sheet_as_palette(const std::string &picture_name, const char *palette_file);

// -p's palette, or else the one that the description records.
int choose_build_palette(const std::string &description_name, const char *palette_file, build_palette &through,
                         std::vector<std::string> &warnings);

// The sheet picture's palette indices: as they are, or found through the
// palette by each pixel's colour, with the pixels whose colour it lacks
// marked. A sheet whose colours are still those of the recorded palette at
// its indices builds as it is.
int read_sheet_for_build(const std::string &name, const std::string &base, bool png, bool nearest,
                         const build_palette &through, sheet_read &sheet, std::vector<std::string> &warnings);

// Cuts the images out of the sheet as the description places them.
// A sheet that an editor scaled is refused.
int read_description_for_build(const std::string &name, const std::string &base, const std::string &picture_name,
                               const sheet_canvas &canvas, gob_bank &bank, std::vector<sheet_placement> &cuts,
                               std::vector<std::string> &warnings);

// The images cut from a sheet whose indices were found by colour: colours
// that stand at several entries take the old bank's index where it is one of
// them; a colour the palette lacks is refused, and so, through the recorded
// palette, is one whose entry nothing tells.
int check_mapped_images(const sheet_names &names, sheet_read &sheet, const std::vector<sheet_placement> &cuts,
                        const build_palette &through, gob_bank &bank, std::vector<std::string> &warnings);

// Drawn pixels that no record cuts, and records that cut the same pixels;
// neither changes the bank.
void warn_of_sheet_coverage(const sheet_read &sheet, bool through_palette, const gob_bank &bank,
                            const std::vector<sheet_placement> &cuts, const sheet_names &names,
                            std::vector<std::string> &warnings);

// Writes the bank beside the old one, complete but not yet under its name; or,
// checking, only in memory, where write_gob refuses what it would refuse on
// a disk.
int write_bank(const std::string &name, const std::string &base, const gob_bank &bank, bool checking,
               sheet_output &gob);

// The build's own lines once the bank is written: the colours mapped back,
// "NAME build", and a note when the next unpack lays it out otherwise.
void report_built(const sheet_names &names, const sheet_read &sheet, const build_palette &through, bool checking,
                  const gob_bank &bank, std::vector<std::string> &warnings);
