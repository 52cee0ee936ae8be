// The fixture of tests that talk to a running server: a made content, three small files, short
// times where a test asks for them.
#ifndef TAVMIR_TESTS_PAGE_RUNNING_PAGE_H
#define TAVMIR_TESTS_PAGE_RUNNING_PAGE_H

#include "made_content.h"
#include "test_client.h"

#include "page/page_server.h"

#include <gtest/gtest.h>

namespace tavmir::page
{

constexpr char kToken[] = "0123456789abcdef0123456789abcdef";
constexpr char kBearer[] = "Authorization: Bearer 0123456789abcdef0123456789abcdef\r\n";
constexpr char kBearerJson[] = "Authorization: Bearer 0123456789abcdef0123456789abcdef\r\n"
                               "Content-Type: application/json\r\n";
constexpr char kGreeting[] = "{\"token\":\"0123456789abcdef0123456789abcdef\",\"epoch\":null}";
constexpr std::chrono::milliseconds kSoon(50);

class RunningPage : public testing::Test
{
protected:
    RunningPage()
    {
        options.token = kToken;
        options.assets = &assets;
        options.limits.lookEvery = std::chrono::milliseconds(10);
    }

    PageLimits& limits() { return options.limits; }

    // Once, when the options are as the test wants them.
    unsigned short start()
    {
        server = std::make_unique<PageServer>(content, options);
        std::string problem;
        EXPECT_TRUE(server->start(problem)) << problem;
        return server->port();
    }

    Assets assets = {{"/", "text/html; charset=utf-8", "<p>page</p>"},
                     {"/style.css", "text/css; charset=utf-8", "p {}"},
                     {"/app/main.js", "text/javascript; charset=utf-8", "main();"}};
    MadeContent content;
    PageServerOptions options;
    std::unique_ptr<PageServer> server;
};

} // namespace tavmir::page

#endif
