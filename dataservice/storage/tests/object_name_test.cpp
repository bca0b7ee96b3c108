/*
 * Tests the two checks on object names: name_problem returns a reason for a name that could escape
 * or confuse the storage folder and nullopt for an acceptable one, while user_may_write limits a
 * signed-in user to picture names built from their own id. The accepted cases show that spaces,
 * accents and common punctuation pass, and that a single segment may reach 255 bytes while a name
 * with a slash may be longer. The refused cases cover traversal, empty or hidden segments, control
 * and reserved characters, malformed UTF-8 and overlong segments.
 */
#include "storage/object_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace domivel::dataservice::storage {
namespace {

TEST(ObjectName, AcceptsThePagesPicturesAndOrdinaryNames) {
    for (const std::string& name : {
             std::string("avatars/0b7c9a52-1d1e-4f5e-9a55-0e3c2b8d9f10-0.4281946127.png"),
             std::string("logos/logo-0b7c9a52-1d1e-4f5e-9a55-0e3c2b8d9f10-0.5.JPG"),
             std::string("bail été (copie) n+1,v=2@x~y_z.pdf"),
             std::string("a"),
             std::string(255, 'x'),
             std::string(200, 'a') + "/" + std::string(200, 'b'),
         }) {
        EXPECT_EQ(name_problem(name), std::nullopt) << name;
    }
}

TEST(ObjectName, RefusesNamesThatLeaveTheFolderOrConfuseIt) {
    // Any "..", even inside a segment as in a..b.png, is refused, as is any segment starting with
    // a dot, the staging folder .incoming included; a single 256-byte segment is one byte too
    // many.
    for (const std::string& name : {
             std::string(""),
             std::string("/etc/passwd"),
             std::string("../secrets.json"),
             std::string("avatars/../../secrets.json"),
             std::string("avatars/.."),
             std::string("a..b.png"),
             std::string("avatars//x.png"),
             std::string("avatars/"),
             std::string(".incoming/x.part"),
             std::string("avatars/.hidden"),
             std::string("avatars\\x.png"),
             std::string("a\0b", 3),
             std::string("a\nb"),
             std::string("a\x7f"),
             std::string("50%.pdf"),
             std::string("a#b"),
             std::string("a?b"),
             std::string("a:b"),
             std::string("a*b"),
             std::string("a\"b"),
             std::string("a<b>"),
             std::string("a|b"),
             std::string("x\xC3"),            // cut UTF-8 sequence
             std::string("x\xC0\xAF"),        // overlong "/"
             std::string("x\xED\xA0\x80"),    // surrogate
             std::string("x\xC2\x85"),        // C1 control (next line)
             std::string("x\xE2\x80\xA8"),    // line separator
             std::string(256, 'x'),
             std::string(1025, 'x'),
         }) {
        EXPECT_NE(name_problem(name), std::nullopt) << name;
    }
}

TEST(ObjectName, UsersWriteOnlyTheirOwnPictureNames) {
    // The cases build names from the user's own id and from another id of the same shape.
    const std::string me = "0b7c9a52-1d1e-4f5e-9a55-0e3c2b8d9f10";
    const std::string other = "9f3a1c44-7d2b-4e61-8c0a-5b6d7e8f9a01";
    struct Case {
        std::string name;
        bool allowed;
    };
    // Allowed means avatars/<id>-<rest> or logos/logo-<id>-<rest>, where the id is followed by
    // "-", the rest is not empty and holds no further "/"; a longer id sharing the prefix, another
    // folder or a deeper path is refused.
    for (const Case& c : {
             Case{"avatars/" + me + "-0.42.png", true},
             Case{"logos/logo-" + me + "-0.42.png", true},
             Case{"avatars/" + other + "-0.42.png", false},
             Case{"logos/logo-" + other + "-0.42.png", false},
             Case{"avatars/" + me + "-", false},               // nothing after the prefix
             Case{"avatars/" + me + ".png", false},            // no "-" after the id
             Case{"avatars/" + me + "-x/y.png", false},        // deeper than one file
             Case{"logos/" + me + "-0.42.png", false},         // logos need "logo-"
             Case{"avatars/" + me + "0-0.42.png", false},      // a longer id is someone else
             Case{"documents/" + me + "-0.42.pdf", false},
             Case{"x/avatars/" + me + "-0.42.png", false},
         }) {
        EXPECT_EQ(user_may_write(me, c.name), c.allowed) << c.name;
    }
    // An empty user id must not match a name in which the folder prefix is followed directly by
    // "-".
    EXPECT_FALSE(user_may_write("", "avatars/-0.42.png"));
}

}  // namespace
}  // namespace domivel::dataservice::storage
