// tests/unit/camera_kinds_test.cpp — every reader of the table of camera kinds knows every
// kind: a kind added as one row is resolved, opened, helped, listed and named in the errors.
#include <gtest/gtest.h>

#include <string>

#include "host/cameras/camera_kinds.h"
#include "host/list_sources.h"
#include "host/options.h"

TEST(CameraKinds, EveryRowReachesEveryReader)
{
    const std::string help = usage_text(), listed = list_sources_text({});
    for (const CameraKind& kind : camera_kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string name = kind.name;
        const bool prefix = kind.needs != nullptr;
        // A named form is taken as it is, never looked up as a bare file.
        const std::string asked = prefix ? name + "no-such-thing" : name;
        EXPECT_EQ(resolve_source(asked).source, asked);
        EXPECT_EQ(resolve_source(asked).chosen, "");
        for (const char* form : kind.forms) {
            EXPECT_NE(std::string(source_forms()).find(form), std::string::npos) << form;
            EXPECT_NE(help.find(form), std::string::npos) << form;
        }
        for (const ListedSource& l : kind.listed) {
            EXPECT_NE(listed.find("  " + std::string(l.form)), std::string::npos) << l.form;
            EXPECT_NE(listed.find(l.what), std::string::npos) << l.what;
        }
        if (prefix) {
            // A prefix alone says what it needs, both as an option and when opened.
            EXPECT_NE(source_form_error(name).find(" needs "), std::string::npos);
            try {
                open_camera(name);
                ADD_FAILURE() << "a bare prefix opened a camera";
            } catch (const CameraError& e) {
                EXPECT_NE(std::string(e.what()).find(kind.needs), std::string::npos);
            }
        } else {
            EXPECT_EQ(source_form_error(name), "");
        }
    }
}

TEST(CameraKinds, ANameNoRowKnowsIsAnUnknownSource)
{
    for (const char* source : {"none", "patterns", "film:clip.mp4"}) {
        SCOPED_TRACE(source);
        try {
            open_camera(source);
            ADD_FAILURE() << "opened";
        } catch (const CameraError& e) {
            EXPECT_NE(std::string(e.what()).find("unknown source"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(source_forms()), std::string::npos);
        }
    }
}
