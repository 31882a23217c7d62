// SPDX-License-Identifier: MIT
#include "xml_write_errors.h"

#include <cstdio>
#include <libxml/globals.h>

#include "terminal_escape.h"

static void on_xml_error(void *context, xmlErrorPtr error)
{
    if (error == nullptr)
        return;
    std::string message = error->message != nullptr ? error->message : "";
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    auto *watch = static_cast<xml_write_watch *>(context);
    if (error->domain == XML_FROM_IO && error->level >= XML_ERR_ERROR) {
        if (!watch->failed)
            watch->reason = message.empty() ? "input/output error" : message;
        watch->failed = true;
        return;
    }
    std::fprintf(stderr, "%s\n", escaped_name(message).c_str());
}

xml_write_watch::xml_write_watch() : previous_handler(xmlStructuredError), previous_context(xmlStructuredErrorContext)
{
    xmlSetStructuredErrorFunc(this, on_xml_error);
}

xml_write_watch::~xml_write_watch()
{
    xmlSetStructuredErrorFunc(previous_context, previous_handler);
}

std::string consumer_output_name(mlt_consumer consumer)
{
    const char *resource = mlt_properties_get(MLT_CONSUMER_PROPERTIES(consumer), "resource");
    return resource != nullptr && *resource != '\0' ? escaped_name(resource) : "standard output";
}
