// SPDX-License-Identifier: MIT
// The project files a command line loads (".inigo" command lines and MLT
// XML documents), followed as MLT follows them, but before MLT loads any:
// MLT recurses without end into a project that loads itself, and crashes.
// And what the files say of themselves that MLT leaves to its own tool: the
// consumer an MLT XML document names.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct file_identity {
    dev_t device;
    ino_t inode;
};

// The file a name stands for, following links; none when there is none.
std::optional<file_identity> identity_of(const std::string &name);

bool same_file(const file_identity &a, const file_identity &b);

// The longest project file given to MLT, which reads one whole.
constexpr long long longest_project_file = 64LL << 20;

// A project file that MLT is not given to read, and why.
struct unreadable_project {
    std::string name; // as the command line or a file names it
    std::string reason;
};

// What following the project files found. Following stops at the first
// loop or unreadable file.
struct project_files {
    std::vector<file_identity> files; // every project file reached, once each
    // A project file that loads itself: the names from it to itself again,
    // as the command line and the files name them. Empty when none does.
    std::vector<std::string> loop;
    // A device, a pipe or a file of more than the longest.
    std::optional<unreadable_project> unreadable;
};

// Follows every clip of the arguments (those of a command line or of a
// project text) that names a project file, and the project files those
// files name in turn, in documents given as text ("xml-string") too, with
// or without a query after the name.
project_files follow_project_files(const std::vector<std::string> &args);

// The arguments of a command line that MLT's producer for command lines
// takes as clips, or the name a project text names them by. Option
// operands and name=value settings are not clips.
std::vector<std::string> clip_arguments(const std::vector<std::string> &args);

// The consumer that an MLT XML document names in its <consumer> elements,
// as a "-consumer" would name it: one as its service, with its other
// attributes as settings; several through MLT's multi consumer, the n-th as
// "n=service" and "n.name=value". None when the document names none or
// cannot be read.
struct document_consumer {
    std::string text;
    std::vector<std::string> settings;
};
std::optional<document_consumer> read_document_consumer(const std::string &path);
