// SPDX-License-Identifier: MIT
// Runs a built program in a fresh temporary directory and reports what it did:
// exit status, standard output, standard error and the files it left behind.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct program_run {
    std::string program;                      // absolute path of the executable
    std::vector<std::string> args;            // arguments after the program name
    std::vector<std::string> launcher;        // runs the program, given after these words (absolute path first)
    std::map<std::string, std::string> files; // made before the run: relative path -> bytes
    std::map<std::string, std::string> links; // symbolic links made before the run: name -> target
    std::vector<std::string> env;             // "NAME=value" added to the environment
    std::string stdin_bytes;                  // fed to standard input (then end of file)
    std::string dir;                          // run here instead of a fresh directory; kept afterwards
    mode_t umask_bits = 022;
    int timeout_seconds = 120;
    bool collect_files = true;   // read back every regular file left in the directory
    std::vector<int> closed_fds; // of 0, 1 and 2: closed when the program starts
};

struct program_result {
    int status = -1;        // exit status; 128 + signal number when killed by a signal
    bool timed_out = false; // killed after timeout_seconds
    std::string out;
    std::string err;
    std::map<std::string, std::string> files; // every regular file left: relative path -> bytes
};

program_result run_program(const program_run &run);

// A temporary directory removed with everything in it when the value goes out
// of scope; made in `parent`, or in the system's temporary directory.
struct temp_dir {
    std::string path;
    explicit temp_dir(const std::string &parent = "");
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
};

// The words as exec takes them: pointers into words, then a null; words must
// outlive the list.
std::vector<char *> exec_words(std::vector<std::string> &words);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

// Every entry below dir by its relative path: a regular file as its bytes, a
// symbolic link as "-> " and its target, anything else as "(other)".
std::map<std::string, std::string> entries_below(const std::string &dir);
