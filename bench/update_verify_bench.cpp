// The update check on a 200 MB pre-hashed package: signature verification
// beside Debian's `minisign -V` on the same files, and the peak resident
// memory of one whole check (manifest, streamed download, verification,
// install) with a transport that hands the package over in network-sized chunks.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "update/minisign.h"
#include "update/update_signature.h"
#include "update/updater.h"

namespace telv_desktop_lib {
namespace {

// 200u << 20 is 209,715,200 bytes, an exact multiple of the 16,384-byte chunk, so the package
// streams as 12,800 full chunks.
constexpr std::size_t kPackageSize = 200u << 20;
constexpr std::size_t kChunk = 16u << 10;

// base64 -w0 writes the encoding on a single line with no wrapping; the pipe is read to its end in
// 4 KiB pieces.
std::string base64_of_file(const std::filesystem::path& path) {
  const std::string command = "base64 -w0 '" + path.string() + "'";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// A key pair, a 200 MB ELF-looking package and its pre-hashed signature, made once.
struct Package {
  std::filesystem::path folder;
  std::filesystem::path file;
  std::string public_key;  // Base64 of the key file
  std::string signature;   // Base64 of the signature file

  // mkdtemp rewrites the XXXXXX in place, which is why the pattern is kept in a writable string
  // and its data() is passed.
  Package() {
    std::string pattern = (std::filesystem::temp_directory_path() / "telv-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    file = folder / "telv-0.2.0";
    {
      std::ofstream out(file, std::ios::binary);
      // One 1 MiB block is filled from index arithmetic so that the package is not one repeated
      // byte.
      std::string block(1u << 20, '\0');
      for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 2654435761u >> 13);
      // The first four bytes get the ELF magic so the package starts like an executable.
      block.replace(0, 4,
                    "\x7F"
                    "ELF");
      for (std::size_t written = 0; written < kPackageSize; written += block.size()) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        // After each write, byte 4 is set to the number of MiB written before that write, so the
        // second block holds 0 there, the third 1, and so on; later blocks are not copies of
        // earlier ones.
        block[4] = static_cast<char>(written >> 20);
      }
    }
    const std::string dir = folder.string();
    // Makes a password-less key pair (-W), overwriting any old one (-f), then signs the package
    // with the trusted comment version:0.2.0; stdin comes from /dev/null so nothing waits for
    // input.
    const std::string make = "minisign -G -W -f -p '" + dir + "/key.pub' -s '" + dir +
                             "/key.sec' >/dev/null 2>&1 && minisign -S -s '" + dir +
                             "/key.sec' -m '" + file.string() +
                             "' -t 'version:0.2.0' </dev/null >/dev/null 2>&1";
    // Every benchmark needs these files, so a failure of either command ends the run.
    if (std::system(make.c_str()) != 0) std::abort();
    // The updater takes the key and the signature as Base64 of the whole files, so the files are
    // stored in that form.
    public_key = base64_of_file(folder / "key.pub");
    signature = base64_of_file(file.string() + ".minisig");
  }
  ~Package() { std::filesystem::remove_all(folder); }
};

// The function-local static builds the package on first use, whichever benchmark runs first, and
// all the benchmarks share it.
const Package& package() {
  static const Package made;
  return made;
}

void BM_VerifyUpdateSignature(benchmark::State& state) {
  const Package& p = package();
  for (auto _ : state) {
    // The version passed here is the one written into the trusted comment when the package was
    // signed.
    if (!verify_update_signature(p.public_key, p.signature, p.file, "0.2.0")) {
      state.SkipWithError("verification failed");
    }
  }
  // Reporting iterations times package size gives a throughput figure beside the time.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}

void BM_MinisignVerify(benchmark::State& state) {
  const Package& p = package();
  // minisign -V reads the signature from the file name with .minisig appended, which is where
  // signing put it.
  const std::string command = "minisign -V -q -p '" + (p.folder / "key.pub").string() + "' -m '" +
                              p.file.string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("minisign -V failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}

// Serves the manifest and streams the package from disk, as a network would.
class DiskTransport : public HttpTransport {
 public:
  explicit DiskTransport(const Package& p) : package_(p) {}
  Result<long> get(const HttpRequest& request, const BodySink& sink) override {
    // Any URL ending in latest.json gets the manifest; every other request gets the package.
    if (request.url.ends_with("latest.json")) {
      const std::string manifest =
          R"({"version": "0.2.0", "platforms": {"linux-x86_64": )"
          R"({"url": "https://updates.example.com/telv-0.2.0", "signature": ")" +
          package_.signature + "\"}}}";
      if (Status taken = sink(manifest, manifest.size()); !taken) return taken.error();
      return 200L;
    }
    std::ifstream in(package_.file, std::ios::binary);
    std::string chunk(kChunk, '\0');
    // A short final read fails but still has gcount() > 0, so it is sent; here the size is an
    // exact multiple of the chunk, so the loop ends on a read that returns nothing.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      if (Status taken =
              sink(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())),
                   kPackageSize);
          !taken) {
        return taken.error();
      }
    }
    return 200L;
  }

 private:
  // Only a reference is held, so the Package must outlive the transport; the static from package()
  // does.
  const Package& package_;
};

// On Linux ru_maxrss is in KiB and never goes down during the process's life.
long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs first, before the other benchmarks touch memory.
void BM_WholeCheckPeakMemory(benchmark::State& state) {
  const Package& p = package();
  // The baseline is taken after the package exists, so making the package is not counted as
  // growth.
  const long before = peak_rss_kib();
  const std::filesystem::path program = p.folder / "telv";
  for (auto _ : state) {
    // Each iteration starts with a small fresh executable at the path the updater is given.
    std::ofstream(program, std::ios::binary) << "\x7F"
                                                "ELF old";
    Result<Updater> updater = build_updater(UpdaterSettings{
        .endpoints = {*web::parse_url("https://updates.example.com/latest.json")},
        .public_key = p.public_key,
        .running_version = *parse_semver("0.1.10"),
        .transport = std::make_shared<DiskTransport>(p),
        .executable = program,
    });
    Result<std::optional<ReleaseUpdate>> release = updater->check_release();
    // Short-circuit order: download_and_install is only reached when the check succeeded and found
    // a release.
    if (!release || !*release || !updater->download_and_install(**release)) {
      state.SkipWithError("the check did not install");
    }
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}

// Registered first with a single iteration so its peak reading is not raised by the other
// benchmarks, since the peak only ever rises.
BENCHMARK(BM_WholeCheckPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyUpdateSignature)->Unit(benchmark::kMillisecond)->UseRealTime();
// A child process: only wall time tells.
BENCHMARK(BM_MinisignVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace telv_desktop_lib
