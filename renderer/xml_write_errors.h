// SPDX-License-Identifier: MIT
// The write failures of MLT's xml consumer. It writes its document through
// libxml2 and ignores what libxml2 returns, so a file that cannot be written
// (a missing directory, a full disk) shows only in libxml2's error handler.
#pragma once

#include <framework/mlt.h>
#include <libxml/xmlerror.h>
#include <string>

// While it lives, the input and output errors that libxml2 reports on the
// thread that made it are kept here, the first one's reason, instead of
// being printed; libxml2's other messages are printed as they come. The xml
// consumer writes its whole document within mlt_consumer_start, on the
// thread that calls it.
struct xml_write_watch {
    bool failed = false;
    std::string reason;
    xmlStructuredErrorFunc previous_handler;
    void *previous_context;

    xml_write_watch();
    ~xml_write_watch();
    xml_write_watch(const xml_write_watch &) = delete;
    xml_write_watch &operator=(const xml_write_watch &) = delete;
};

// What a consumer writes to, for messages: its file, shown printable, or
// standard output when it names none.
std::string consumer_output_name(mlt_consumer consumer);
