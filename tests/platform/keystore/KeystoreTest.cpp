#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/keystore/Keystore.hpp"

using namespace quorvant::keystore;

// With no session bus to reach, the keyring did not answer: that is never "not found", so no
// caller would go on to replace a key it merely could not read.
TEST(Keystore, NoSecretServiceIsUnavailableNotMissing) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvant-test-bus", 1);
    auto found = lookup("org.quorvant.Quorvant.test", "history-key");
    EXPECT_EQ(found.status, Status::unavailable);
    EXPECT_TRUE(found.secret.empty());
    EXPECT_FALSE(store("org.quorvant.Quorvant.test", "history-key", "test",
                       std::vector<std::uint8_t>(32, 1)));
}
