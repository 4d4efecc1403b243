/*
 * Builds savinfo's warning and note texts from the names and numbers a report fills in. Each
 * Warning pairs a kind with a sentence, which Warning::line() later wraps.
 */
#include "messages.hpp"

namespace savtools::testing {

// Keeps BLANK_IMAGE's kind and sentence, and appends the missing names after a semicolon.
Warning blank_image_missing(const std::string& names) {
  return {BLANK_IMAGE.kind,
          BLANK_IMAGE.sentence + "; on this image the data of " + names + " would be missing"};
}

Warning other_disk(const std::string& names) {
  return {"other-disk",
          "the sav file was saved from another disk: after the merge, the data of " + names +
              " would be wrong"};
}

Warning damage(const std::string& problems) {
  return {"damage", "the merge would damage the file system: " + problems};
}

// Both counts arrive already written as text, and READ_ERROR is quoted inside the sentence.
Warning cut_record(const std::string& bytes_into_it, const std::string& whole_records) {
  return {"cut-record", "the sav file ends " + bytes_into_it +
                            " bytes into a record: log2img would stop there with \"" +
                            READ_ERROR + "\", having applied its " + whole_records +
                            " whole records"};
}

Warning grows_image(const std::string& sector, const std::string& image_bytes) {
  return {"grows-image", "a record for sector " + sector +
                             " would make log2img lengthen the image to " + image_bytes +
                             " bytes, past the largest floppy (2,949,120 bytes)"};
}

// Unlike the others, this takes a raw number and marks its thousands itself.
Warning not_a_disk(std::uint64_t image_bytes) {
  return {"not-a-disk",
          "the image is " + with_commas(image_bytes) +
              " bytes long, and no disk is: a disk image is a whole number of 512-byte sectors, "
              "from 160 KB to 2.88 MB"};
}

std::string lost_clusters(const std::string& count) {
  return count + " clusters would be in use by no file";
}

std::string note_line(const std::string& sentence) { return "note: " + sentence + "\n"; }

// Puts a comma before each digit, except the first, that has a multiple of three digits from it to
// the end. For example, 1234567 has 7 digits, so commas go at i=1 and i=4, giving 1,234,567; 0
// gives "0".
std::string with_commas(std::uint64_t number) {
  const std::string plain = std::to_string(number);
  std::string marked;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && (plain.size() - i) % 3 == 0) marked += ',';
    marked += plain[i];
  }
  return marked;
}

}  // namespace savtools::testing
