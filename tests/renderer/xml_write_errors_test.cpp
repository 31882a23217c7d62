// SPDX-License-Identifier: MIT
#include "xml_write_errors.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/tree.h>
#include <memory>
#include <string>

#include "run_program.h"

namespace {

// Checks that an xml_write_watch keeps the first libxml2 save error raised while it lives and puts
// the earlier error handler back at the end of its scope.
struct xml_document_closer {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

// A document of one element, as the xml consumer saves its own.
std::unique_ptr<xmlDoc, xml_document_closer> small_document()
{
    std::unique_ptr<xmlDoc, xml_document_closer> doc(xmlNewDoc(BAD_CAST "1.0"));
    // The document owns its root element, so xmlFreeDoc frees both.
    xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, BAD_CAST "mlt"));
    return doc;
}

void count_other_error(void *count, xmlErrorPtr)
{
    ++*static_cast<int *>(count);
}

} // namespace

TEST(xml_write_watch, keeps_the_first_reason_and_gives_the_handler_back)
{
    temp_dir dir;
    auto doc = small_document();
    int other_errors = 0;
    // Installed before the watch is made, so that there is a handler to give back.
    xmlSetStructuredErrorFunc(&other_errors, count_other_error);
    {
        xml_write_watch watch;
        EXPECT_GT(xmlSaveFormatFileEnc((dir.path + "/saved.xml").c_str(), doc.get(), "utf-8", 1), 0);
        EXPECT_FALSE(watch.failed);
        EXPECT_LT(xmlSaveFormatFileEnc((dir.path + "/missing/saved.xml").c_str(), doc.get(), "utf-8", 1), 0);
        // /dev/full opens but fails writes for lack of space, so this second error has a different
        // reason, which must not replace the first.
        EXPECT_LT(xmlSaveFormatFileEnc("/dev/full", doc.get(), "utf-8", 1), 0);
        EXPECT_TRUE(watch.failed);
        EXPECT_EQ(watch.reason, "No such file or directory");
    }
    EXPECT_EQ(other_errors, 0);
    EXPECT_EQ(xmlStructuredError, count_other_error);
    EXPECT_EQ(xmlStructuredErrorContext, &other_errors);
    // Afterwards the errors reach the handler from before again.
    EXPECT_LT(xmlSaveFormatFileEnc("/dev/full", doc.get(), "utf-8", 1), 0);
    EXPECT_EQ(other_errors, 1);
    // The handler's context is a local variable, so it must be removed before the test returns.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}
