// host/web/node_random.js — put before the module of the runner under node. Node builds its
// global crypto the first time anything looks at it (its web crypto modules loaded: some
// milliseconds), and the runtime looks at it at start only to make /dev/random, which the
// runner never reads. So the module sees a crypto of its own, which asks node's at the first
// read instead. (A var here is the module's own: the runner is a CommonJS module under node.)
var crypto = {
  getRandomValues: function (bytes) {
    return require('crypto').webcrypto.getRandomValues(bytes);
  },
};
