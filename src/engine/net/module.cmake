# HTTP goes through libcurl (already in hv_deps); WebSocket through Boost.Beast, with OpenSSL for wss.
target_link_libraries(hv_net PUBLIC OpenSSL::SSL OpenSSL::Crypto)
