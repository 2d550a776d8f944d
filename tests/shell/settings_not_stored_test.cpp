/*
 * Checks that settingsNotStoredText puts the path and the reason into one message, "Unable to
 * write to", the path, a colon and the reason.
 */
#include "shell/settings_not_stored.h"

#include <gtest/gtest.h>

namespace fgx01 {

namespace {

TEST(SettingsNotStoredText, NamesTheFileAndTheReason) {
  // A reason that already names the path is taken over unshortened, so the path may appear several
  // times.
  const struct {
    const char* path;
    const char* reason;
    const char* expected;
  } cases[] = {
      {"/home/ann/.local/share/Brastel/FGX01/FGX01.ini",
       "cannot store Menu/Skin in /home/ann/.local/share/Brastel/FGX01/FGX01.ini: may not write "
       "/home/ann/.local/share/Brastel/FGX01/FGX01.ini: Permission denied",
       "Unable to write to /home/ann/.local/share/Brastel/FGX01/FGX01.ini: cannot store Menu/Skin "
       "in /home/ann/.local/share/Brastel/FGX01/FGX01.ini: may not write "
       "/home/ann/.local/share/Brastel/FGX01/FGX01.ini: Permission denied"},
      // A file name in UTF-8, as the file system holds it.
      {"/home/j\xc3\xb6rg/FGX01.ini", "No space left on device",
       "Unable to write to /home/j\u00f6rg/FGX01.ini: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Decoding the expected text as UTF-8 means the path's bytes must come out as real characters.
    EXPECT_EQ(settingsNotStoredText(c.path, c.reason), QString::fromUtf8(c.expected));
  }
}

}  // namespace

}  // namespace fgx01
