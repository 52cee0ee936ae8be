// What becomes of a request: the order of the rules, and each of them.
#include "page/request_rules.h"

#include <gtest/gtest.h>

namespace tavmir::page
{

namespace
{

constexpr char kSecret[] = "0123456789abcdef0123456789abcdef";

class RequestRules : public testing::Test
{
protected:
    RequestRules()
    {
        head.method = "GET";
        head.target = "/api/v1/status";
        head.hosts = {"127.0.0.1:8080"};
        head.authorization = "Bearer 0123456789abcdef0123456789abcdef";
    }

    Decision decided() const { return decide(head, rules, assets, "127.0.0.1"); }
    unsigned refused() const
    {
        const Decision decision = decided();
        return decision.route == Route::refuse ? decision.refusal.status : 0;
    }
    void order()
    {
        head.method = "POST";
        head.target = "/api/v1/write";
        head.contentType = "application/json";
        head.hasBody = true;
    }
    void listen()
    {
        head.target = "/api/v1/live";
        head.authorization = "";
        head.isUpgrade = true;
    }

    Assets assets = {{"/", "text/html", "page"}, {"/app/main.js", "text/javascript", "main"}};
    AccessRules rules{"127.0.0.1", false, 8080, kSecret};
    RequestHead head;
};

TEST_F(RequestRules, QuestionHasNameAndQuery)
{
    head.target = "/api/v1/values?address=Main.Axis%5B1%5D&x";
    const Decision decision = decided();
    EXPECT_EQ(decision.route, Route::question);
    EXPECT_EQ(decision.what, "values");
    ASSERT_NE(decision.query.find("address"), nullptr);
    EXPECT_EQ(*decision.query.find("address"), "Main.Axis[1]");
    EXPECT_EQ(*decision.query.find("x"), "");
    EXPECT_EQ(decision.query.find("y"), nullptr);
}

TEST_F(RequestRules, OnlyOwnNamesAreAnsweredTo)
{
    for (const char* own : {"127.0.0.1:8080", "localhost:8080", "LocalHost:8080", "[::1]:8080"}) {
        head.hosts = {own};
        EXPECT_EQ(refused(), 0U) << own;
    }
    for (const char* foreign :
         {"evil.example:8080", "evil.example", "127.0.0.1", "127.0.0.1:8081", "127.0.0.1:80800",
          "127.0.0.1:8080.evil.example", "evil.example@127.0.0.1:8080", "localhost.:8080", "",
          "192.168.0.7:8080", "[::1]", "127.0.0.1:"}) {
        head.hosts = {foreign};
        EXPECT_EQ(refused(), 421U) << foreign;
    }
}

TEST_F(RequestRules, HostStandsExactlyOnce)
{
    head.hosts = {};
    EXPECT_EQ(refused(), 400U);
    head.hosts = {"127.0.0.1:8080", "127.0.0.1:8080"};
    EXPECT_EQ(refused(), 400U);
}

TEST_F(RequestRules, WholeAddressHasAnOwnNameToo)
{
    head.target = "http://localhost:8080/api/v1/status";
    EXPECT_EQ(refused(), 0U);
    head.target = "http://evil.example/api/v1/status";
    EXPECT_EQ(refused(), 421U);
    head.target = "http://x@127.0.0.1:8080/api/v1/status";
    EXPECT_EQ(refused(), 421U);
    head.target = "http:///api/v1/status";
    EXPECT_EQ(refused(), 400U);
}

TEST_F(RequestRules, ForeignNameLearnsNothingElse)
{
    head.hosts = {"evil.example:8080"};
    head.authorization = "";
    for (const char* method : {"GET", "POST", "OPTIONS", "BREW"}) {
        head.method = method;
        EXPECT_EQ(refused(), 421U) << method;
    }
    head.method = "GET";
    head.target = "%zz";
    EXPECT_EQ(refused(), 421U);
    head.target = "/nothing";
    EXPECT_EQ(refused(), 421U);
    listen();
    EXPECT_EQ(refused(), 421U);
}

TEST_F(RequestRules, QuestionNeedsTheToken)
{
    for (const char* wrong :
         {"", "Bearer", "Bearer ", "0123456789abcdef0123456789abcdef",
          "Basic 0123456789abcdef0123456789abcdef", "Bearer 0123456789abcdef0123456789abcdee",
          "Bearer 0123456789abcdef0123456789abcdef0", "Bearer 0123456789abcdef0123456789abcde"}) {
        head.authorization = wrong;
        EXPECT_EQ(refused(), 401U) << wrong;
    }
    head.authorization = "bearer 0123456789abcdef0123456789abcdef";
    EXPECT_EQ(refused(), 0U);
}

TEST_F(RequestRules, WhatThereIsBelowApiIsToldOnlyWithTheToken)
{
    head.target = "/api/nothing";
    EXPECT_EQ(refused(), 404U);
    head.authorization = "";
    EXPECT_EQ(refused(), 401U);
}

TEST_F(RequestRules, OrderIsJsonOfAnOwnPageWithTheToken)
{
    order();
    EXPECT_EQ(decided().route, Route::order);
    EXPECT_EQ(decided().what, "write");
    head.contentType = "Application/JSON ; charset=utf-8";
    EXPECT_EQ(refused(), 0U);
    for (const char* type : {"", "text/plain", "application/x-www-form-urlencoded",
                             "application/jsonx", "multipart/form-data"}) {
        head.contentType = type;
        EXPECT_EQ(refused(), 415U) << type;
    }
    head.authorization = "";
    EXPECT_EQ(refused(), 401U);
}

TEST_F(RequestRules, ForeignPageGivesNoOrders)
{
    order();
    head.origins = {"http://127.0.0.1:8080"};
    EXPECT_EQ(refused(), 0U);
    for (const char* foreign :
         {"null", "", "http://evil.example", "http://127.0.0.1:8081", "https://127.0.0.1:8080",
          "http://localhost:8080", "http://127.0.0.1:8080.evil.example"}) {
        head.origins = {foreign};
        EXPECT_EQ(refused(), 403U) << foreign;
    }
    head.origins = {"http://127.0.0.1:8080", "http://127.0.0.1:8080"};
    EXPECT_EQ(refused(), 403U);
}

TEST_F(RequestRules, ForeignPageDoesNotListen)
{
    listen();
    EXPECT_EQ(decided().route, Route::live);
    head.origins = {"http://127.0.0.1:8080"};
    EXPECT_EQ(decided().route, Route::live);
    for (const char* foreign : {"null", "http://evil.example", "http://localhost:8080"}) {
        head.origins = {foreign};
        EXPECT_EQ(refused(), 403U) << foreign;
    }
}

TEST_F(RequestRules, LiveIsAWebSocketAndNothingElseIs)
{
    listen();
    head.isUpgrade = false;
    EXPECT_EQ(refused(), 400U);
    head.method = "POST";
    EXPECT_EQ(refused(), 405U);
    head.method = "GET";
    head.isUpgrade = true;
    for (const char* target : {"/", "/api/v1/status", "/api/v1/live/", "/live"}) {
        head.target = target;
        EXPECT_EQ(refused(), 400U) << target;
    }
}

TEST_F(RequestRules, FilesNeedNoTokenAndAreOnlyRead)
{
    head.authorization = "";
    head.target = "/app/main.js?version=1";
    const Decision decision = decided();
    ASSERT_EQ(decision.route, Route::asset);
    EXPECT_EQ(decision.asset->bytes, "main");
    head.method = "HEAD";
    EXPECT_EQ(decided().route, Route::asset);
    for (const char* method : {"POST", "PUT", "DELETE", "TRACE", "OPTIONS", "BREW"}) {
        head.method = method;
        EXPECT_EQ(refused(), 405U) << method;
        EXPECT_STRNE(decided().allow, "") << method;
    }
}

TEST_F(RequestRules, OnlyNamesOfTheTableAreFiles)
{
    for (const char* target :
         {"/etc/passwd", "/../etc/passwd", "/app/../app/main.js", "/app/%2e%2e/app/main.js",
          "/app%2f..%2fapp/main.js", "//app/main.js", "/app/", "/app/main.js/", "/APP/main.js"}) {
        head.target = target;
        EXPECT_EQ(refused(), 404U) << target;
    }
}

TEST_F(RequestRules, AddressThatDoesNotDecodeIsRefused)
{
    for (const char* target :
         {"", "*", "app/main.js", "/%", "/%2", "/%zz", "/%00", "/%0a", "/%7f", "/%ff", "/%c0%af",
          "/%ed%a0%80", "/%f5%80%80%80", "/%e2%82", "/?x=%00", "/?%zz", "/?x=%c3"}) {
        head.target = target;
        EXPECT_EQ(refused(), 400U) << target;
    }
}

TEST_F(RequestRules, OnlyAnOrderHasABody)
{
    head.hasBody = true;
    EXPECT_EQ(refused(), 400U);
    head.target = "/";
    EXPECT_EQ(refused(), 400U);
}

TEST_F(RequestRules, BodyTooLongIsRefusedAfterEverythingElse)
{
    order();
    head.isTooLong = true;
    EXPECT_EQ(refused(), 413U);
    head.contentType = "text/plain";
    EXPECT_EQ(refused(), 415U);
    head.hosts = {"evil.example"};
    EXPECT_EQ(refused(), 421U);
}

TEST_F(RequestRules, OnlyGoingOnCanBeExpected)
{
    order();
    head.expect = "100-Continue";
    EXPECT_EQ(refused(), 0U);
    head.expect = "miracles";
    EXPECT_EQ(refused(), 417U);
}

TEST(AccessRules, TheAddressListenedOnIsAnOwnName)
{
    const AccessRules rules("192.168.0.7", false, 8080, kSecret);
    EXPECT_TRUE(rules.isOwnHost("192.168.0.7:8080", "192.168.0.7"));
    EXPECT_FALSE(rules.isOwnHost("192.168.0.8:8080", "192.168.0.8"));
    EXPECT_EQ(rules.place(), "192.168.0.7:8080");
}

TEST(AccessRules, ListeningEverywhereTheConnectionsOwnAddressIsAnOwnName)
{
    const AccessRules rules("0.0.0.0", true, 8080, kSecret);
    EXPECT_TRUE(rules.isOwnHost("192.168.0.7:8080", "192.168.0.7"));
    EXPECT_TRUE(rules.isOwnHost("[fe80::7]:8080", "fe80::7"));
    EXPECT_FALSE(rules.isOwnHost("192.168.0.8:8080", "192.168.0.7"));
    EXPECT_FALSE(rules.isOwnHost("0.0.0.0:8080", "192.168.0.7"));
    EXPECT_FALSE(rules.isOwnHost(":8080", ""));
    EXPECT_EQ(rules.place(), "127.0.0.1:8080");
}

TEST(AccessRules, AddressesWithColonsStandInBrackets)
{
    EXPECT_EQ(AccessRules("::1", false, 8080, kSecret).place(), "[::1]:8080");
    EXPECT_EQ(AccessRules("::", true, 8080, kSecret).place(), "[::1]:8080");
}

TEST(AccessRules, TheUsualPortMayBeLeftOut)
{
    const AccessRules rules("127.0.0.1", false, 80, kSecret);
    EXPECT_TRUE(rules.isOwnHost("localhost", "127.0.0.1"));
    EXPECT_TRUE(rules.isOwnHost("localhost:80", "127.0.0.1"));
    EXPECT_FALSE(rules.isOwnHost("localhost.evil.example", "127.0.0.1"));
}

} // namespace

} // namespace tavmir::page
