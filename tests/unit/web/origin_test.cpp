#include <gtest/gtest.h>

#include "web/url.h"

namespace telv_desktop_lib::web {
namespace {

Origin origin_of(const char* href) { return parse_url(href).value().origin(); }

TEST(Origin, Serialization) {
  struct Case {
    const char* href;
    const char* origin;
  };
  const Case cases[] = {
      {"https://app.example.com/company-platform", "https://app.example.com"},
      {"https://APP.example.com:443/x?y#z", "https://app.example.com"},
      {"https://app.example.com:8443/", "https://app.example.com:8443"},
      {"http://u:p@b\xC3\xBC"
       "cher.de:80/",
       "http://xn--bcher-kva.de"},
      {"http://0x7f.1:8080/", "http://127.0.0.1:8080"},
      {"http://[0:0::1]/", "http://[::1]"},
      {"ws://x:80/", "ws://x"},
      {"wss://x:444/", "wss://x:444"},
      {"ftp://x:21/", "ftp://x"},
      {"file:///etc/hosts", "null"},
      {"telv://open", "null"},
      {"about:blank", "null"},
      {"data:text/plain,x", "null"},
      // A blob URL has the origin of the URL it wraps, when that is http(s).
      {"blob:https://app.example.com:8443/1f2e", "https://app.example.com:8443"},
      {"blob:http://x/y", "http://x"},
      {"blob:ftp://x/y", "null"},
      {"blob:file:///x", "null"},
      {"blob:telv://open", "null"},
      {"blob:not a url", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_of(c.href).serialize(), c.origin) << c.href;
}

TEST(Origin, SameOrigin) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"https://app.example.com/a", "https://APP.example.com:443/b?q#f", true},
      {"https://app.example.com/", "https://user@app.example.com/", true},
      {"https://app.example.com/", "blob:https://app.example.com/uuid", true},
      {"https://app.example.com/", "http://app.example.com/", false},
      {"https://app.example.com/", "https://app.example.com:8443/", false},
      {"https://app.example.com/", "https://evil-app.example.com/", false},
      {"https://app.example.com/", "https://sub.app.example.com/", false},
      {"http://127.0.0.1/", "http://2130706433/", true},
      {"http://[::1]/", "http://[0:0:0:0:0:0:0:1]/", true},
      {"http://[::7f00:1]/", "http://127.0.0.1/", false},
      {"file:///x", "file:///x", false},  // each opaque origin is fresh
  };
  for (const auto& c : cases) {
    EXPECT_EQ(origin_of(c.a) == origin_of(c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST(Origin, OpaqueEqualsOnlyItself) {
  const Origin opaque = Origin::opaque();
  const Origin copy = opaque;
  EXPECT_TRUE(opaque.is_opaque());
  EXPECT_EQ(opaque, copy);
  EXPECT_FALSE(opaque == Origin::opaque());
  EXPECT_FALSE(opaque == Origin::tuple("https", "x", std::nullopt));
}

TEST(Origin, TupleDropsTheDefaultPort) {
  const Origin explicit_port = Origin::tuple("https", "x", 443);
  EXPECT_EQ(explicit_port.serialize(), "https://x");
  EXPECT_EQ(explicit_port, origin_of("https://x/"));
  EXPECT_EQ(Origin::tuple("https", "x", 80).serialize(), "https://x:80");
}

}  // namespace
}  // namespace telv_desktop_lib::web
