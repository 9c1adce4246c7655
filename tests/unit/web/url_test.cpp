#include "web/url.h"

#include <gtest/gtest.h>

#include <optional>

namespace telv_desktop_lib::web {
namespace {

struct ParseCase {
  const char* input;
  const char* base;  // nullptr: no base
  const char* href;  // nullptr: the parse fails
};

void expect_parses(const ParseCase& c) {
  std::optional<Url> base;
  if (c.base != nullptr) {
    auto parsed = parse_url(c.base);
    ASSERT_TRUE(parsed.ok()) << c.base;
    base = parsed.value();
  }
  const auto url = parse_url(c.input, base ? &*base : nullptr);
  if (c.href == nullptr) {
    EXPECT_FALSE(url.ok()) << '"' << c.input << "\" parsed as " << url->serialize();
    return;
  }
  ASSERT_TRUE(url.ok()) << '"' << c.input << "\": " << url.error().message;
  EXPECT_EQ(url->serialize(), c.href) << c.input;
  // A serialization reads back as itself.
  const auto again = parse_url(url->serialize());
  ASSERT_TRUE(again.ok()) << c.href;
  EXPECT_EQ(again->serialize(), c.href);
}

TEST(UrlParse, AbsoluteSpecialUrls) {
  const ParseCase cases[] = {
      {"https://EXAMPLE.com/", nullptr, "https://example.com/"},
      {"HTTPS://app.example.com", nullptr, "https://app.example.com/"},
      {"https://x:443/", nullptr, "https://x/"},
      {"http://x:80/", nullptr, "http://x/"},
      {"http://x:443/", nullptr, "http://x:443/"},
      {"ws://x:80/", nullptr, "ws://x/"},
      {"wss://x:443/", nullptr, "wss://x/"},
      {"ftp://x:21/", nullptr, "ftp://x/"},
      {"http://f:00000000000000000000080/c", nullptr, "http://f/c"},
      {"http://f:0/c", nullptr, "http://f:0/c"},
      {"http://f:/c", nullptr, "http://f/c"},
      {"http://x:65535/", nullptr, "http://x:65535/"},
      {"http://user:pass@foo:21/bar;par?b#c", nullptr, "http://user:pass@foo:21/bar;par?b#c"},
      {"https://test:@test", nullptr, "https://test@test/"},
      {"https://:@test", nullptr, "https://test/"},
      {"http://user:pa:ss@host/", nullptr, "http://user:pa%3Ass@host/"},
      {"http://a@b@c/", nullptr, "http://a%40b@c/"},
      {"http://::@c@d:2", nullptr, "http://:%3A%40c@d:2/"},
      {"http://www.@pple.com", nullptr, "http://www.@pple.com/"},
      {"http://%25DOMAIN:foobar@foodomain.com/", nullptr, "http://%25DOMAIN:foobar@foodomain.com/"},
      {"http:////////user:@webkit.org:99?foo", nullptr, "http://user@webkit.org:99/?foo"},
      {"http:\\\\www.google.com\\foo", nullptr, "http://www.google.com/foo"},
      {"http:\\\\a\\b:c\\d@foo.com\\", nullptr, "http://a/b:c/d@foo.com/"},
      {"http://foo.com/\\@", nullptr, "http://foo.com//@"},
      {"http://f:21/ b ? d # e ", nullptr, "http://f:21/%20b%20?%20d%20#%20e"},
      {"h\tt\nt\rp://h\to\ns\rt:9\t0\n0/\rp\na\tt\nh?\rq\tu\ne\nr\ty#\rf\tr\na\ng", nullptr,
       "http://host:900/path?query#frag"},
      {"\x01\x1b\x04\x12 http://example.com/\x1f \r ", nullptr, "http://example.com/"},
      {"http://example.com/foo^bar`{}", nullptr, "http://example.com/foo%5Ebar%60%7B%7D"},
      {"http://example.com/foo%41%7a%", nullptr, "http://example.com/foo%41%7a%"},
      {"http://example.com/\xE4\xBD\xA0\xE5\xA5\xBD", nullptr,
       "http://example.com/%E4%BD%A0%E5%A5%BD"},
      {"http://example.com/?a'b\"c", nullptr, "http://example.com/?a%27b%22c"},
      {"foo://x/?a'b\"c", nullptr, "foo://x/?a'b%22c"},
      {"http://x/#a b`c\"<>", nullptr, "http://x/#a%20b%60c%22%3C%3E"},
      {"http://x/#\xCE\xB2", nullptr, "http://x/#%CE%B2"},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(UrlParse, DotSegments) {
  const ParseCase cases[] = {
      {"https://EXAMPLE.com:443/a/../b/./c", nullptr, "https://example.com/b/c"},
      {"http://example.com/foo/%2e", nullptr, "http://example.com/foo/"},
      {"http://example.com/foo/%2e%2", nullptr, "http://example.com/foo/%2e%2"},
      {"http://example.com/foo/%2e./%2e%2e/.%2E/%2e.bar", nullptr, "http://example.com/%2e.bar"},
      {"http://example.com////../..", nullptr, "http://example.com//"},
      {"http://example.com/foo/bar//..", nullptr, "http://example.com/foo/bar/"},
      {"http://example.com/foo/..bar", nullptr, "http://example.com/foo/..bar"},
      {"http://example.com/foo/../../../ton", nullptr, "http://example.com/ton"},
      {"http://example.com/a\\..\\b", nullptr, "http://example.com/b"},
      {"foo://x/a\\..\\b", nullptr, "foo://x/a\\..\\b"},
      {"about:/../", nullptr, "about:/"},
      // A path that would read back as an authority keeps a "/." in front.
      {"nonspecial:/.//p", nullptr, "nonspecial:/.//p"},
      {"nonspecial:/a/..//path", nullptr, "nonspecial:/.//path"},
      {"", "nonspecial:/..//p", "nonspecial:/.//p"},
      {"a/..//path", "nonspecial:/p", "nonspecial:/.//path"},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(UrlParse, Hosts) {
  const ParseCase cases[] = {
      // Domains: lower case, IDNA to ASCII, full stops and full-width forms mapped.
      {"https://b\xC3\xBC"
       "cher.de/",
       nullptr, "https://xn--bcher-kva.de/"},
      {"https://fa\xC3\x9F.ExAmPlE/", nullptr, "https://xn--fa-hia.example/"},
      {"http://\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD", nullptr,
       "http://xn--6qqa088eba/"},
      {"http://www.foo\xE3\x80\x82"
       "bar.com",
       nullptr, "http://www.foo.bar.com/"},
      {"http://\xEF\xBC\xA7\xEF\xBD\x8F.com", nullptr, "http://go.com/"},
      {"https://XN--nxasmq6b.com/", nullptr, "https://xn--nxasmq6b.com/"},
      {"http://%41.com/", nullptr, "http://a.com/"},
      {"http://a..b/", nullptr, "http://a..b/"},
      {"http://-x-.ab--c/", nullptr, "http://-x-.ab--c/"},
      // Hyphen, STD3 and length rules stay off when IDNA runs as well.
      {"http://-a_b.b\xC3\xBC"
       "cher.de-/",
       nullptr, "http://-a_b.xn--bcher-kva.de-/"},
      {"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.b\xC3\xBC"
       "cher/",
       nullptr,
       "http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.xn--bcher-kva/"},
      {"http://example.com./", nullptr, "http://example.com./"},
      {"http://09.com/", nullptr, "http://09.com/"},
      // IPv4, in every number form; a host that ends in a number must be one.
      {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
      {"http://0177.0.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://2130706433/", nullptr, "http://127.0.0.1/"},
      {"http://127.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://0300.0250.1.1/", nullptr, "http://192.168.1.1/"},
      {"http://192.0x00A80001", nullptr, "http://192.168.0.1/"},
      {"http://1.2.65535/", nullptr, "http://1.2.255.255/"},
      {"http://4294967295/", nullptr, "http://255.255.255.255/"},
      {"http://0xffffffff/", nullptr, "http://255.255.255.255/"},
      {"http://127.0.0.1./", nullptr, "http://127.0.0.1/"},
      {"http://0x/", nullptr, "http://0.0.0.0/"},
      {"http://%30%78%63%30%2e%30%32%35%30.01%2e", nullptr, "http://192.168.0.1/"},
      // IPv6: lower case, first longest zero run compressed, IPv4 tails in hex.
      {"http://[2001:DB8::1]:80/", nullptr, "http://[2001:db8::1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
      {"http://[1:0:0:2:0:0:3:4]/", nullptr, "http://[1::2:0:0:3:4]/"},
      {"http://[0:1:0:1:0:1:0:1]/", nullptr, "http://[0:1:0:1:0:1:0:1]/"},
      {"http://[0:0:0:0:0:0:0:0]/", nullptr, "http://[::]/"},
      {"http://[1:0::]/", nullptr, "http://[1::]/"},
      {"http://[::ffff:1.2.3.4]/", nullptr, "http://[::ffff:102:304]/"},
      {"http://[::127.0.0.1]/", nullptr, "http://[::7f00:1]/"},
      {"http://[0:0:0:0:0:0:13.1.68.3]/", nullptr, "http://[::d01:4403]/"},
      // Hosts of other schemes stay as written, percent-encoded.
      {"telv://Open/x", nullptr, "telv://Open/x"},
      {"sc://\xC3\xB1.test/", nullptr, "sc://%C3%B1.test/"},
      {"sc://fa\xC3\x9F.ExAmPlE/", nullptr, "sc://fa%C3%9F.ExAmPlE/"},
      {"sc://%/", nullptr, "sc://%/"},
      {"sc://[::1]/", nullptr, "sc://[::1]/"},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(UrlParse, FileUrls) {
  const ParseCase cases[] = {
      {"file:///C|/foo/../..", nullptr, "file:///C:/"},
      {"file://C|/", nullptr, "file:///C:/"},
      {"file:/C|/", nullptr, "file:///C:/"},
      {"file://localhost/etc", nullptr, "file:///etc"},
      {"file://LocalHost", nullptr, "file:///"},
      {"file://host/share", nullptr, "file://host/share"},
      {"file://test", nullptr, "file://test/"},
      {"file://localhost//a//../..//foo", nullptr, "file://///foo"},
      {"file:\\\\localhost//", nullptr, "file:////"},
      {"file://[1::8]/C:/", nullptr, "file://[1::8]/C:/"},
      {"file:c:\\foo\\bar.html", "file:///tmp/mock/path", "file:///c:/foo/bar.html"},
      {"  File:c|////foo\\bar.html", "file:///tmp/mock/path", "file:///c:////foo/bar.html"},
      {"test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
      {"//", "file:///tmp/mock/path", "file:///"},
      {"C|", "file://host/dir/file", "file://host/C:"},
      {"C|#", "file://host/dir/file", "file://host/C:#"},
      {"C|\\", "file://host/dir/file", "file://host/C:/"},
      {"C|a", "file://host/dir/file", "file://host/dir/C|a"},
      {"/c:/foo/bar", "file://host/path", "file://host/c:/foo/bar"},
      {"/c|/foo/bar", "file:///c:/baz/qux", "file:///c:/foo/bar"},
      {"..", "file:///C:/", "file:///C:/"},
      {"\\//pig", "file://lion/", "file:///pig"},
      {"/..//localhost//pig", "file://lion/", "file://lion//localhost//pig"},
      {"/?chai", "file://tea/", "file://tea/?chai"},
      {"file:a", "http://www.example.com/test", "file:///a"},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(UrlParse, RelativeToBase) {
  const char* const base = "http://example.org/foo/bar";
  const ParseCase cases[] = {
      {"", base, "http://example.org/foo/bar"},
      {"  \t", base, "http://example.org/foo/bar"},
      {"baz", base, "http://example.org/foo/baz"},
      {"../x", base, "http://example.org/x"},
      {"/a/ /c", base, "http://example.org/a/%20/c"},
      {"/a%2fc", base, "http://example.org/a%2fc"},
      {"?q", base, "http://example.org/foo/bar?q"},
      {"#f", base, "http://example.org/foo/bar#f"},
      {":foo.com/", base, "http://example.org/foo/:foo.com/"},
      {"http:foo.com", base, "http://example.org/foo/foo.com"},
      {"http::@c:29", base, "http://example.org/foo/:@c:29"},
      {"http:/:b@www.example.com", base, "http://example.org/:b@www.example.com"},
      {"//other.example/x", base, "http://other.example/x"},
      {"\\\\server\\file", base, "http://server/file"},
      {"/\\server/file", base, "http://server/file"},
      {"https:other.example", base, "https://other.example/"},
      {"ssh://example.com/foo/bar.git", base, "ssh://example.com/foo/bar.git"},
      // Tabs and newlines go before anything else is read, so a slash, a tab
      // and a slash start an authority like "//" does.
      {"/\t/evil.example/x", "https://app.example.com/company-platform", "https://evil.example/x"},
      {"\t//evil.example", "https://app.example.com/company-platform", "https://evil.example/"},
      {" \\\\evil.example", "https://app.example.com/company-platform", "https://evil.example/"},
      {"/\\evil.example", "https://app.example.com/company-platform", "https://evil.example/"},
      {"/company-platform/chat?a=1#top", "https://app.example.com:8443/company-platform?x#y",
       "https://app.example.com:8443/company-platform/chat?a=1#top"},
      {"/", "https://app.example.com/company-platform", "https://app.example.com/"},
      {"i", "sc:/pa/pa", "sc:/pa/i"},
      {"../i", "sc://ho/pa", "sc://ho/i"},
      {"x", "sc://\xC3\xB1", "sc://%C3%B1/x"},
      {"#x", "sc:sd", "sc:sd#x"},
      {"#", "data:text/plain,baz", "data:text/plain,baz#"},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(UrlParse, OpaquePaths) {
  const ParseCase cases[] = {
      {"telv:open", nullptr, "telv:open"},
      {"TELV:open", nullptr, "telv:open"},
      {"mailto:a@b.example", nullptr, "mailto:a@b.example"},
      {"lolscheme:x x#x x", nullptr, "lolscheme:x x#x%20x"},
      {"a:\t foo.com", nullptr, "a: foo.com"},
      {"a:b ?q", nullptr, "a:b%20?q"},
      {"a:b c #f", nullptr, "a:b c%20#f"},
      {"data:text/html,test#test", nullptr, "data:text/html,test#test"},
      {"sc:\\../", nullptr, "sc:\\../"},
      {"sc::a@example.net", nullptr, "sc::a@example.net"},
      {"javascript:\x01"
       "alert(1)\x7F",
       nullptr, "javascript:%01alert(1)%7F"},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(UrlParse, Failures) {
  struct FailureCase {
    const char* input;
    const char* base;
    const char* error;
  };
  const FailureCase cases[] = {
      {"", nullptr, "invalid URL: missing scheme"},
      {"//example.com/", nullptr, "invalid URL: missing scheme"},
      {"1http://x/", nullptr, "invalid URL: missing scheme"},
      {"  \t//x", nullptr, "invalid URL: missing scheme"},
      {"test", "sc:sd", "invalid URL: missing scheme"},
      {"?x", "sc:sd", "invalid URL: missing scheme"},
      {"http://", nullptr, "invalid URL: missing host"},
      {"https://?x", nullptr, "invalid URL: missing host"},
      {"http:///", nullptr, "invalid URL: missing host"},
      {"http://:80/", nullptr, "invalid URL: missing host"},
      {"http://user:pass@/", nullptr, "invalid URL: missing host"},
      {"sc://@/", nullptr, "invalid URL: missing host"},
      {"sc://:12/", nullptr, "invalid URL: missing host"},
      {"http://a:65536/", nullptr, "invalid URL: port out of range"},
      {"http://a:99999999999999999999/", nullptr, "invalid URL: port out of range"},
      {"sc://a:65536/", nullptr, "invalid URL: port out of range"},
      {"http://a:b/", nullptr, "invalid URL: invalid port"},
      {"http://a:-80/", nullptr, "invalid URL: invalid port"},
      {"http://f: 21/", nullptr, "invalid URL: invalid port"},
      {"http://a b/", nullptr, "invalid URL: invalid host"},
      {"http://a<b/", nullptr, "invalid URL: invalid host"},
      {"http://a^b/", nullptr, "invalid URL: invalid host"},
      {"http://a%5Eb/", nullptr, "invalid URL: invalid host"},
      {"http://ho%7Cst/", nullptr, "invalid URL: invalid host"},
      {"http://ho%00st/", nullptr, "invalid URL: invalid host"},
      {"http://%zz/", nullptr, "invalid URL: invalid host"},
      {"http://%/", nullptr, "invalid URL: invalid host"},
      {"foo://ho|st/", nullptr, "invalid URL: invalid host"},
      {"sc:// /", nullptr, "invalid URL: invalid host"},
      {"http://GOO\xE3\x80\x80goo.com", nullptr, "invalid URL: invalid host"},  // ideographic space
      {"http://%ef%bc%85%ef%bc%94%ef%bc%91.com", nullptr, "invalid URL: invalid host"},
      {"http://\xEF\xB7\x90zyx.com", nullptr, "invalid URL: invalid host"},  // noncharacter
      {"http://a\xE2\x80\x8D"
       "b/",
       nullptr, "invalid URL: invalid host"},  // joiner
      {"http://xn--/", nullptr, "invalid URL: invalid host"},
      {"http://a.b.c.xn--pokxncvks", nullptr, "invalid URL: invalid host"},
      {"file://%/", nullptr, "invalid URL: invalid host"},
      {"http://1.2.3.4.5/", nullptr, "invalid URL: invalid IPv4 address"},
      {"http://256.0.0.1/", nullptr, "invalid URL: invalid IPv4 address"},
      {"http://1.2.65536/", nullptr, "invalid URL: invalid IPv4 address"},
      {"http://4294967296/", nullptr, "invalid URL: invalid IPv4 address"},
      {"http://1.2.3.09/", nullptr, "invalid URL: invalid IPv4 address"},
      {"http://foo.0x4/", nullptr, "invalid URL: invalid IPv4 address"},
      {"http://0..0x300/", nullptr, "invalid URL: invalid IPv4 address"},
      {"http://[www.google.com]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[2001::1/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[::1]x/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[1::2::3]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[:1]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[1:]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[::1.2.3.]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[::01.2.3.4]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[::1.2.3.256]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"http://2001::1/", nullptr, "invalid URL: invalid port"},
  };
  for (const auto& c : cases) {
    std::optional<Url> base;
    if (c.base != nullptr) base = parse_url(c.base).value();
    const auto url = parse_url(c.input, base ? &*base : nullptr);
    ASSERT_FALSE(url.ok()) << '"' << c.input << "\" parsed as " << url->serialize();
    EXPECT_EQ(url.error().message, c.error) << c.input;
  }
}

TEST(UrlParse, IllFormedUtf8IsReadAsReplacementCharacters) {
  EXPECT_EQ(parse_url("http://x/\xFF")->serialize(), "http://x/%EF%BF%BD");
  EXPECT_FALSE(parse_url("http://\xFF/").ok());
}

TEST(UrlRecord, ComponentsAndGetters) {
  struct Case {
    const char* input;
    const char* protocol;
    const char* username;
    const char* password;
    const char* host;
    const char* hostname;
    const char* port;
    const char* pathname;
    const char* search;
    const char* hash;
  };
  const Case cases[] = {
      {"https://u:p@Example.COM:8443/a/b?x=1#frag", "https:", "u", "p", "example.com:8443",
       "example.com", "8443", "/a/b", "?x=1", "#frag"},
      {"https://example.com:443/?#", "https:", "", "", "example.com", "example.com", "", "/", "",
       ""},
      {"http://[::1]:8080", "http:", "", "", "[::1]:8080", "[::1]", "8080", "/", "", ""},
      {"telv://open", "telv:", "", "", "open", "open", "", "", "", ""},
      {"telv:open?code=1", "telv:", "", "", "", "", "", "open", "?code=1", ""},
      {"file:///C:/x", "file:", "", "", "", "", "", "/C:/x", "", ""},
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url.ok()) << c.input;
    EXPECT_EQ(url->protocol(), c.protocol) << c.input;
    EXPECT_EQ(url->username(), c.username) << c.input;
    EXPECT_EQ(url->password(), c.password) << c.input;
    EXPECT_EQ(url->host_with_port(), c.host) << c.input;
    EXPECT_EQ(url->hostname(), c.hostname) << c.input;
    EXPECT_EQ(url->port_text(), c.port) << c.input;
    EXPECT_EQ(url->pathname(), c.pathname) << c.input;
    EXPECT_EQ(url->search(), c.search) << c.input;
    EXPECT_EQ(url->hash(), c.hash) << c.input;
  }
}

TEST(UrlRecord, NullAndEmptyPartsStayDistinct) {
  const auto opaque = parse_url("telv:open").value();
  EXPECT_TRUE(opaque.has_opaque_path());
  EXPECT_FALSE(opaque.host().has_value());
  EXPECT_FALSE(opaque.query().has_value());

  const auto hosted = parse_url("telv://open").value();
  EXPECT_FALSE(hosted.has_opaque_path());
  EXPECT_EQ(hosted.host(), "open");
  EXPECT_EQ(hosted.host_kind(), HostKind::kOpaque);
  EXPECT_EQ(hosted.path(), "");

  const auto empty_query = parse_url("https://x/?#").value();
  EXPECT_EQ(empty_query.query(), "");
  EXPECT_EQ(empty_query.fragment(), "");
  EXPECT_EQ(empty_query.serialize(), "https://x/?#");
  EXPECT_EQ(empty_query.serialize(/*exclude_fragment=*/true), "https://x/?");

  EXPECT_EQ(parse_url("file:///x")->host_kind(), HostKind::kEmpty);
  EXPECT_EQ(parse_url("sc://")->host_kind(), HostKind::kEmpty);
  EXPECT_EQ(parse_url("http://1.2.3.4")->host_kind(), HostKind::kIpv4);
  EXPECT_EQ(parse_url("http://[::1]")->host_kind(), HostKind::kIpv6);
  EXPECT_EQ(parse_url("http://a.b")->host_kind(), HostKind::kDomain);
}

TEST(UrlRecord, PortsAndDefaults) {
  const auto https = parse_url("https://x:443/").value();
  EXPECT_EQ(https.port(), std::nullopt);
  EXPECT_EQ(https.port_or_default(), 443);
  EXPECT_EQ(parse_url("https://x:8443/")->port(), 8443);
  EXPECT_EQ(parse_url("telv://open")->port_or_default(), std::nullopt);
  EXPECT_EQ(parse_url("sc://h:80/")->port(), 80);

  EXPECT_TRUE(is_special_scheme("file"));
  EXPECT_TRUE(is_special_scheme("wss"));
  EXPECT_FALSE(is_special_scheme("telv"));
  EXPECT_FALSE(is_special_scheme("HTTP"));
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("file"), std::nullopt);
}

// The component setters of the URL API, as URL Pattern drives them.
TEST(UrlStateOverride, Setters) {
  struct Case {
    const char* href;
    StateOverride state;
    const char* value;
    bool ok;
    const char* result;
  };
  using S = StateOverride;
  const Case cases[] = {
      {"http://x:443/", S::kSchemeStart, "https:", true, "https://x/"},
      {"http://x/", S::kSchemeStart, "wss:", true, "wss://x/"},
      {"http://x/", S::kSchemeStart, "sc:", true, "http://x/"},  // special stays special
      {"sc://x/", S::kSchemeStart, "http:", true, "sc://x/"},
      {"http://u@x/", S::kSchemeStart, "file:", true, "http://u@x/"},
      {"file:///a", S::kSchemeStart, "http:", true, "file:///a"},
      {"http://x/", S::kSchemeStart, "1ttp:", false, "http://x/"},
      {"http://x/", S::kHost, "Example.COM:8080", true, "http://example.com:8080/"},
      {"http://x/", S::kHost, "y:80", true, "http://y/"},
      {"http://x/", S::kHost, "a b", false, "http://x/"},
      {"http://x/", S::kHost, "", false, "http://x/"},
      {"sc://u@x/", S::kHost, "", true, "sc://u@x/"},
      {"http://x/", S::kHostname, "y:8080", false, "http://x/"},
      {"http://x/p", S::kHostname, "y/z", true, "http://y/p"},
      {"file://x/p", S::kHostname, "localhost", true, "file:///p"},
      {"http://x/", S::kPort, "8080abc", true, "http://x:8080/"},
      {"http://x:1/", S::kPort, "80", true, "http://x/"},
      {"http://x/", S::kPort, "65536", false, "http://x/"},
      {"http://x/", S::kPort, "abc", false, "http://x/"},
      // Path rows start from an empty record, as URL Pattern's dummy URLs do.
      {nullptr, S::kPathStart, "/-a/../b c?#", true, ":/b%20c%3F%23"},
      {nullptr, S::kPathStart, "", true, ":/"},
      {nullptr, S::kPathStart, "a\\b", true, ":/a\\b"},
      {"http://x/", S::kQuery, "a b#c'", true, "http://x/?a%20b%23c%27"},
      {"http://x/", S::kFragment, "a b#c", true, "http://x/#a%20b#c"},
  };
  for (const auto& c : cases) {
    Url url = c.href != nullptr ? parse_url(c.href).value() : Url();
    const Status status = parse_with_state_override(c.value, url, c.state);
    EXPECT_EQ(status.ok(), c.ok) << c.value;
    EXPECT_EQ(url.serialize(), c.result) << c.value;
  }
}

TEST(UrlStateOverride, UserinfoSettersEncode) {
  auto url = parse_url("https://x/").value();
  url.set_username("a b@c");
  url.set_password("p:w/d");
  EXPECT_EQ(url.serialize(), "https://a%20b%40c:p%3Aw%2Fd@x/");
  url.set_password("");
  EXPECT_EQ(url.serialize(), "https://a%20b%40c@x/");
}

}  // namespace
}  // namespace telv_desktop_lib::web
