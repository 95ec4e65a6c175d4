// host/web/node_files.js — put before the module of the runner under node: the file calls it
// makes at every picture it saves, made no dearer than they must be. It acts only under node
// (the page's module has no node to act on).
//
// - Node's lstatSync reports a missing name by throwing an Error with its stack trace taken,
//   which costs more than the look-up itself, and every new picture's name is looked up while
//   missing. So a missing name is asked about without a throw inside node, and the file layer
//   is handed a plain error with the same code, which is all it reads.
// - The runtime's file layer looks at every file it opens twice more (fstat, then lstat of its
//   name) for an inode number and a mode that nothing reads while the file is written. Here the
//   open is the only call; the file is looked at (fstat) only when they are read, or when the
//   open asked for a folder. A look-up of a name (lookupPath) takes its mode from its own lstat
//   instead of a second one.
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

    // The runtime's own names, once its file layer is set up (before main runs). Left as they
    // are if this runtime has not the layer this was written for.
    var O_DIRECTORY = 65536, EBADF = 8;
    function cheaperOpens() {
      if (typeof NODERAWFS !== 'object' || typeof NODEFS !== 'object' || typeof FS !== 'object' ||
          typeof _wrapNodeError !== 'function' || typeof NODERAWFS.open !== 'function')
        return;
      var modeOf = function (st) {
        return NODEFS.isWindows ? st.mode | ((st.mode & 292) >> 2) : st.mode;
      };
      // The flags of an open, as node takes them: the same few every time, so kept.
      var toNodeFlags = NODEFS.flagsForNode, nodeFlags = {};
      NODEFS.flagsForNode = function (flags) {
        var known = nodeFlags[flags];
        return known !== undefined ? known : (nodeFlags[flags] = toNodeFlags(flags));
      };
      NODERAWFS.open = function (path, flags, mode, suggestFD) {
        if (typeof flags == 'string') flags = VFS.modeStringToFlags(flags);
        var pathTruncated = path.split('/').map(function (s) { return s.substr(0, 255); }).join('/');
        var nfd = fs.openSync(pathTruncated, NODEFS.flagsForNode(flags), mode);
        var seen = null, closed = false;
        var stat = function () {
          if (!seen && closed) throw new FS.ErrnoError(EBADF);  // never a reused descriptor's
          return seen || (seen = fs.fstatSync(nfd));
        };
        if (flags & O_DIRECTORY && !stat().isDirectory()) {
          fs.closeSync(nfd);
          throw new FS.ErrnoError(ERRNO_CODES.ENOTDIR);
        }
        var fd = suggestFD != null ? suggestFD : FS.nextfd(nfd);
        var node = { node_ops: NODERAWFS, path: path };
        Object.defineProperties(node, {
          id: { get: function () { return stat().ino; }, enumerable: true },
          mode: { get: function () { return modeOf(stat()); }, enumerable: true },
        });
        var stream = {
          fd: fd, nfd: nfd, position: 0, path: path, flags: flags, node: node, seekable: true,
          whenClosed: function () { closed = true; },
        };
        FS.streams[fd] = stream;
        return stream;
      };
      var close = NODERAWFS.close;
      NODERAWFS.close = function (stream) {
        if (typeof stream.whenClosed === 'function') stream.whenClosed();
        return close(stream);
      };
      NODERAWFS.lookupPath = function (path, opts) {
        opts = opts || {};
        if (opts.parent) path = nodePath.dirname(path);
        var st = fs.lstatSync(path);
        return { path: path, node: { id: st.ino, mode: modeOf(st), node_ops: NODERAWFS, path: path } };
      };
      ['open', 'close', 'lookupPath'].forEach(function (key) {
        FS[key] = _wrapNodeError(NODERAWFS[key]);
      });
    }
    Module['preRun'] = [].concat(Module['preRun'] || [], cheaperOpens);
  })();
}
