// Previews of a fuzzed document with shapes. The input is a part (or a
// product placing the bundled example's parts) in a copy of the example
// workspace; what opens is previewed as a PNG picture and as a VRML file next
// to it. A preview either fails or writes a file of its kind: the picture
// decodes at the preview size and the VRML file starts with its header.
#include "FuzzFolder.h"

#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORLoadHooks.h"
#include "VORPdiPreviewServices.h"
#include "VORPdiServicesLoad.h"
#include "VORPixelImage.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef VOR_SOURCE_DIR
#define VOR_SOURCE_DIR "."
#endif

namespace {

const std::string& Folder() {
  return TargetFolder("preview_fuzz");
}

void CheckPicture(const std::string& path) {
  VORPixelImage* image = nullptr;
  if (FAILED(VORPixelImage::Load(path, image)) || !image) __builtin_trap();
  if (image->Width() != 756 || image->Height() != 506) __builtin_trap();
  image->Release();
}

void CheckVrml(const std::string& path) {
  std::string bytes;
  if (FAILED(VORReadFile(path, bytes))) __builtin_trap();
  if (bytes.rfind("#VRML V2.0 utf8\n", 0) != 0) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  std::filesystem::copy(VOR_SOURCE_DIR "/examples/workspace", Folder(),
                        std::filesystem::copy_options::recursive, ec);
  if (ec) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const char* extension =
      input.find("VORProduct") != std::string_view::npos ? "vorproduct" : "vorpart";
  const std::string file = Folder() + "/fuzzed." + extension;
  if (FAILED(VORWriteFileAtomic(file, std::string(input)))) std::abort();
  if (FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad())) std::abort();

  VORDocument* document = nullptr;
  if (SUCCEEDED(VORDocumentServices::Open(file, document))) {
    if (!document) __builtin_trap();
    for (const char* format : {"png", "wrl"}) {
      const std::string written = file + "." + format;
      std::filesystem::remove(written);
      if (VORPdiPreviewServices::CreateDocumentPreview(document, format) == S_OK) {
        if (std::string(format) == "png")
          CheckPicture(written);
        else
          CheckVrml(written);
      } else if (VORFileExists(written)) {
        __builtin_trap(); // a failed preview writes nothing
      }
      std::filesystem::remove(written);
    }
  } else if (VORDocumentServices::GetLastError().IsEmpty()) {
    __builtin_trap(); // a refusal names its reason
  }
  VORPdiServicesUnload();
  VORPlatformUnload();
  return 0;
}
