/*
 * Reads a built installer along the same path the program takes to its payload: the PE headers,
 * the RCDATA resource TFORM1 as a stored form, and Image1's Picture.Data loaded as a picture. From
 * that picture it takes the bitmap's pixel block and the block's four-record directory. Read fills
 * a Contents whose spans point into the caller's bytes, so ReadFile keeps those bytes in the same
 * Installer. Each failure becomes one toolerror::Error line; ReadFile adds the path, and ReadPatch
 * also refuses a Contents whose directory gave no entries. The describe helpers turn a Contents
 * into the words that the listing and the refusals print.
 */
#include "installer/installer.h"

#include "forms/exceptions.h"
#include "forms/graphics.h"
#include "forms/stored_form.h"
#include "formwriter/form_writer.h"
#include "installer/setup_name.h"
#include "payload/payload_block.h"
#include "toolerror/tool_error.h"

namespace installer {
namespace {

// The standard resource type number of RCDATA.
constexpr std::uint16_t kRcData = 10;

[[noreturn]] void Fail(const std::string& why) {
  throw toolerror::Error(why);
}

// Searches only the form's direct children, by name. Fail never returns, so no return is needed
// after the loop.
const TStoredObject& Image1(const TStoredObject& form) {
  for (const TStoredObject& child : form.Children) {
    if (child.Name == "Image1") return child;
  }
  Fail("form " + form.Name + " has no Image1");
}

// The entries of the directory, or why there are none.
void ReadDirectory(Contents& contents) {
  // The size of the entry area, used only in the message below.
  const std::int64_t area =
      static_cast<std::int64_t>(contents.block.size()) - container::kDirectoryBytes;
  contents.stub = true;
  // stub holds only when all four records are Offset 0 with kStubSize; any one other record makes
  // it false.
  for (int i = 0; i < container::kEntryCount; ++i) {
    const TPayloadEntry record = PayloadRecord(contents.block, i);
    contents.stub = contents.stub && record.Offset == 0 && record.Size == formwriter::kStubSize;
  }
  // Stops at the first record whose bytes lie outside the entry area and clears any entries taken
  // before it, so entries holds either all four or none. A stub's records fail here too, since
  // kStubSize is outside the area, so a stub also gets no_patch and CarriesPatch is false.
  for (int i = 0; i < container::kEntryCount; ++i) {
    const TPayloadEntry record = PayloadRecord(contents.block, i);
    const auto bytes = PayloadEntryBytes(contents.block, record);
    if (!bytes) {
      contents.entries = {};
      contents.no_patch = "directory record " + std::to_string(i) + " (Offset " +
                          std::to_string(record.Offset) + ", Size " + std::to_string(record.Size) +
                          ") lies outside the entry area of " + std::to_string(area) + " bytes";
      return;
    }
    contents.entries[static_cast<std::size_t>(i)] = *bytes;
  }
}

}  // namespace

Contents Read(std::span<const std::uint8_t> file) {
  Contents contents;
  // ReadHeaders raises for a file that is no PE image, before any resource is looked up.
  contents.pe = pe::ReadHeaders(file);
  const std::span<const std::uint8_t> resource =
      pe::FindResource(file, contents.pe, kRcData, "TFORM1");
  contents.resource = resource;
  contents.resource_bytes = resource.size();
  contents.elevated = DeclaresExecutionLevel(file);

  TPicture picture;
  // Form and graphic errors become toolerror::Error lines that name the part they came from; an
  // error raised by Fail inside the try passes through unchanged.
  try {
    const TStoredObject form = ReadStoredForm(resource);
    contents.form_name = form.Name;
    contents.form_class = form.ClassName;
    const TStoredProperty* data = Image1(form).Find("Picture.Data");
    // A missing property and a property of another type get the same refusal.
    if (data == nullptr || data->Type != TValueType::vaBinary) {
      Fail("Image1 has no binary Picture.Data");
    }
    picture.LoadFromData(data->Binary);
  } catch (const EReadError& error) {
    Fail("RCDATA TFORM1: " + error.Message());
  } catch (const EInvalidGraphic& error) {
    Fail("Image1's picture: " + error.Message());
  }

  const TBitmap& bitmap = *picture.Bitmap();
  if (bitmap.Empty()) Fail("Image1's picture is empty");
  contents.width = bitmap.Width();
  contents.height = bitmap.Height();
  contents.bit_count = bitmap.BitCount();
  // Only an 8-bit, bottom-up, uncompressed bitmap is accepted. The message says what the bitmap is
  // instead, for example "24-bit, top-down; the payload needs ...".
  if (bitmap.BitCount() != 8 || !bitmap.BottomUp() || bitmap.Compressed()) {
    Fail("Image1's bitmap is " + std::to_string(bitmap.BitCount()) + "-bit" +
         (bitmap.BottomUp() ? "" : ", top-down") + (bitmap.Compressed() ? ", compressed" : "") +
         "; the payload needs an uncompressed 8-bit bottom-up bitmap");
  }
  contents.block = PayloadBlock(bitmap);
  // The directory must fit in the block before ReadDirectory reads its records.
  if (!HoldsPayloadDirectory(contents.block)) {
    Fail("pixel block of " + std::to_string(contents.block.size()) +
         " bytes cannot hold the payload directory");
  }
  ReadDirectory(contents);
  return contents;
}

std::string DescribeStub(const Contents& contents) {
  return contents.elevated
             ? "elevated stub (asks for administrator rights at every start)"
             : "plain stub (asks for administrator rights only where the game's folder needs them)";
}

std::string StubFolder(const Contents& contents) {
  return contents.elevated ? "stub-elevated" : "stub";
}

std::string DescribeMachine(const pe::Headers& headers) {
  // A PE32 image for i386 is named i686 and a PE32+ image for AMD64 is named x86-64; any other
  // pairing falls back to pe::Describe.
  if (!headers.pe32_plus && headers.machine == pe::kMachineI386) return "i686";
  if (headers.pe32_plus && headers.machine == pe::kMachineAmd64) return "x86-64";
  return pe::Describe(headers);
}

std::string NoPatchRefusal(const Contents& contents) {
  // The stub test comes first: a stub's no_patch also names a record outside the area, but a stub
  // should be packed rather than replaced.
  if (contents.stub) {
    return "carries no patch: it is a stub: pack it with a folder (oprava-kit pack STUB FOLDER "
           "OUT)";
  }
  return "carries no patch: " + contents.no_patch +
         "; the installer refuses such a file: pack a new one from the kit's stub/Oprava.exe";
}

Installer ReadFile(const files::Path& path) {
  Installer installer;
  // files::Read is outside the try, so a read failure keeps its own message and is not called "not
  // an installer".
  installer.file = files::Read(path);
  try {
    installer.contents = Read(installer.file);
  } catch (const toolerror::Error& error) {
    throw toolerror::Error(files::Text(path),
                           std::string("not an installer of this project: ") + error.what() +
                               " (oprava-kit pack makes one from the kit's stub/Oprava.exe)");
  }
  return installer;
}

Installer ReadPatch(const files::Path& path) {
  Installer installer = ReadFile(path);
  if (!installer.contents.CarriesPatch()) {
    throw toolerror::Error(files::Text(path), NoPatchRefusal(installer.contents));
  }
  return installer;
}

}  // namespace installer
