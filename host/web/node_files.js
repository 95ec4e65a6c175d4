// host/web/node_files.js — put before the module of the runner under node. Node's lstatSync
// reports a missing name by throwing an Error with its stack trace taken, which costs more
// than the look-up itself; the runner asks about a name that is not there at every new
// picture it saves. So a missing name is asked about without a throw inside node, and the
// file layer is handed a plain error with the same code, which is all it reads.
if (typeof process === 'object' && process.versions && process.versions.node) {
  (function () {
    var fs = require('fs');
    var lstat = fs.lstatSync;
    var missing = { code: 'ENOENT', message: 'no such file or directory' };
    fs.lstatSync = function (path, options) {
      var st = lstat(path, Object.assign({}, options, { throwIfNoEntry: false }));
      if (st === undefined) throw missing;
      return st;
    };
  })();
}
