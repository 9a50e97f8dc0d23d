"use strict";
// The visitor's pictures: a bitmap goes in as it is once the program's own decoder has
// read it, any other picture the page takes becomes the uncompressed 24-bit bitmap the
// program reads, and each is kept in the browser's storage until the visitor puts the
// shipped pictures back.
const Pictures = (() => {
  // The program reads every picture again on every frame, so the size of one picture
  // sets the frame rate: with the frame limit off, in chromium drawing on the CPU
  // (SwiftShader), the walls at 1024 x 1024 still give 57 frames a second, at 2048 x 2048
  // 9. Beyond about a megapixel a visitor can no longer walk the hallway.
  const maxPixels = 1024 * 1024;
  // A bitmap of that many pixels at 32 bits, with room for its headers and colour table.
  const maxFileBytes = maxPixels * 4 + 65536;
  // SVG has no size of its own in pixels: it is drawn at this one, a power of two that
  // every WebGL takes.
  const drawnSide = 512;

  const megabytes = (bytes) => (bytes / 1e6).toFixed(bytes < 1e7 ? 1 : 0) + " MB";
  const refused = (name, why) => new Error(name + " is not put on a wall: " + why);

  // A picture is judged by the size its header gives before anything decodes it: a
  // small file can describe a picture that takes gigabytes once decoded. A bitmap is
  // read whole on every frame, so its file's size counts too.
  function tooLarge(name, size, fileBytes) {
    const bitmap = size.kind === "bitmap";
    if (size.width * size.height <= maxPixels && !(bitmap && fileBytes > maxFileBytes)) return null;
    return refused(name, "it is too large (" + size.width + " x " + size.height + " pixels" +
      (bitmap ? ", " + megabytes(fileBytes) : "") + "). The hallway reads its pictures on " +
      "every frame and stays fluid with pictures of up to a megapixel (such as 1024 x 1024 " +
      "or 1280 x 800)" + (bitmap ? " and bitmaps of up to " + megabytes(maxFileBytes) : "") +
      ": make it smaller and choose it again.");
  }

  // largestSide: the graphics' largest texture side, 0 when unknown.
  function tooWide(name, size, largestSide) {
    if (!largestSide || (size.width <= largestSide && size.height <= largestSide)) return null;
    return refused(name, "it is " + size.width + " x " + size.height + " pixels, and this " +
      "browser's graphics take pictures of at most " + largestSide + " pixels a side: it " +
      "would show plain white. Make it smaller and choose it again.");
  }

  const u16 = (b, at) => b[at] | (b[at + 1] << 8);
  const u16be = (b, at) => (b[at] << 8) | b[at + 1];
  const u24 = (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
  const u32be = (b, at) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
  const ascii = (b, at, length) => String.fromCharCode(...b.subarray(at, at + length));
  const read = async (file, at, length) =>
    new Uint8Array(await file.slice(at, at + length).arrayBuffer());

  // JPEG gives its size in its frame header, after any number of other segments (a
  // camera's thumbnail among them): walked segment by segment, each read alone.
  async function jpegSize(file) {
    for (let at = 2, segments = 0; at + 9 <= file.size && segments < 4096; ++segments) {
      const b = await read(file, at, 9);
      if (b[0] !== 0xff) return null;
      const marker = b[1];
      if (marker === 0xff) {  // a fill byte
        at += 1;
      } else if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // no length
        at += 2;
      } else if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 &&
                 marker !== 0xcc) {  // a frame header (SOF0 to SOF15, less the tables)
        return {kind: "jpeg", width: u16be(b, 7), height: u16be(b, 5)};
      } else if (marker === 0xd9 || marker === 0xda) {  // the end, or data before a frame
        return null;
      } else {
        at += 2 + u16be(b, 2);
      }
    }
    return null;
  }

  // The kind and size of the picture in file from its header, or null when it is none
  // of the kinds the page takes (bitmap, PNG, JPEG, GIF, WebP, SVG) or its header is cut.
  async function pictureSize(file) {
    const b = await read(file, 0, 32);
    if (b.length >= 26 && b[0] === 0x42 && b[1] === 0x4d) {
      const view = new DataView(b.buffer, b.byteOffset, b.byteLength);
      if (view.getUint32(14, true) === 12)
        return {kind: "bitmap", width: view.getUint16(18, true), height: view.getUint16(20, true)};
      return {kind: "bitmap", width: Math.abs(view.getInt32(18, true)),
              height: Math.abs(view.getInt32(22, true))};
    }
    if (b.length >= 24 && u32be(b, 0) === 0x89504e47 && ascii(b, 12, 4) === "IHDR")
      return {kind: "png", width: u32be(b, 16), height: u32be(b, 20)};
    if (b.length >= 10 && (ascii(b, 0, 6) === "GIF87a" || ascii(b, 0, 6) === "GIF89a"))
      return {kind: "gif", width: u16(b, 6), height: u16(b, 8)};
    if (b.length >= 30 && ascii(b, 0, 4) === "RIFF" && ascii(b, 8, 4) === "WEBP") {
      const chunk = ascii(b, 12, 4);
      if (chunk === "VP8 " && b[23] === 0x9d && b[24] === 0x01 && b[25] === 0x2a)
        return {kind: "webp", width: u16(b, 26) & 0x3fff, height: u16(b, 28) & 0x3fff};
      if (chunk === "VP8L" && b[20] === 0x2f) {
        const bits = (b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24)) >>> 0;
        return {kind: "webp", width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1};
      }
      if (chunk === "VP8X") return {kind: "webp", width: u24(b, 24) + 1, height: u24(b, 27) + 1};
      return null;
    }
    if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return jpegSize(file);
    if (file.type === "image/svg+xml" || /\.svg$/i.test(file.name))
      return {kind: "svg", width: drawnSide, height: drawnSide};
    return null;
  }

  // An uncompressed 24-bit bitmap of RGBA pixels (rows from the top), bottom row first.
  function encodeBitmap(width, height, rgba) {
    const stride = (width * 3 + 3) & ~3;
    const bytes = new Uint8Array(54 + stride * height);
    const view = new DataView(bytes.buffer);
    bytes[0] = 0x42;
    bytes[1] = 0x4d;
    view.setUint32(2, bytes.length, true);
    view.setUint32(10, 54, true);
    view.setUint32(14, 40, true);
    view.setInt32(18, width, true);
    view.setInt32(22, height, true);
    view.setUint16(26, 1, true);
    view.setUint16(28, 24, true);
    view.setUint32(34, stride * height, true);
    view.setInt32(38, 2835, true);  // 72 dpi
    view.setInt32(42, 2835, true);
    for (let y = 0; y < height; ++y) {
      let to = 54 + (height - 1 - y) * stride, from = y * width * 4;
      for (let x = 0; x < width; ++x, to += 3, from += 4) {
        bytes[to] = rgba[from + 2];
        bytes[to + 1] = rgba[from + 1];
        bytes[to + 2] = rgba[from];
      }
    }
    return bytes;
  }

  // An SVG picture as an image the canvas can draw (createImageBitmap takes no SVG).
  function svgImage(file) {
    return new Promise((resolve, reject) => {
      const image = new Image();
      const url = URL.createObjectURL(file);
      image.onload = () => { URL.revokeObjectURL(url); resolve(image); };
      image.onerror = () => { URL.revokeObjectURL(url); reject(new Error("no SVG picture")); };
      image.src = url;
    });
  }

  // Transparent parts become white, as an image editor flattens a picture for a bitmap.
  function flatten(image, width, height) {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d", {willReadFrequently: true});
    context.fillStyle = "#fff";
    context.fillRect(0, 0, width, height);
    context.drawImage(image, 0, 0, width, height);
    return context.getImageData(0, 0, width, height).data;
  }

  // The bitmap the program is to read for the file. Refuses, with the reason, a picture
  // the page does not take, one too large to show, one past the graphics' largest
  // texture side (largestSide, 0 when unknown), and a bitmap the program's own decoder
  // refuses (damage(bytes): the reason, or null).
  async function prepare(file, largestSide, damage) {
    const size = await pictureSize(file);
    if (!size) {
      throw refused(file.name, "the page takes bitmap (BMP), PNG, JPEG, GIF, WebP and SVG " +
                    "pictures, and this is none of them (or it is cut short).");
    }
    const refusal = tooLarge(file.name, size, file.size) || tooWide(file.name, size, largestSide);
    if (refusal) throw refusal;
    if (size.kind === "bitmap") {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const why = damage(bytes);
      if (why) throw refused(file.name, "the program cannot read it as a bitmap (" + why + ").");
      return bytes;
    }
    let image;
    try {
      image = size.kind === "svg" ? await svgImage(file) : await createImageBitmap(file);
    } catch (e) {
      throw refused(file.name, "this browser cannot read it as a picture.");
    }
    try {
      // A header that lies about the size is caught here, after the decode.
      const got = size.kind === "svg" ? size : {kind: size.kind, width: image.width, height: image.height};
      const late = tooLarge(file.name, got, file.size) || tooWide(file.name, got, largestSide);
      if (late) throw late;
      return encodeBitmap(got.width, got.height, flatten(image, got.width, got.height));
    } finally {
      if (image.close) image.close();
    }
  }


  // The browser's storage: one record per replaced picture, by its name in pic/.
  function open() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open("hallway", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("pictures");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  // Runs work(store) in one transaction; resolves when it is stored for good.
  async function transact(mode, work) {
    const db = await open();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction("pictures", mode);
      const result = work(transaction.objectStore("pictures"));
      transaction.oncomplete = () => { db.close(); resolve(result); };
      transaction.onerror = transaction.onabort = () => { db.close(); reject(transaction.error); };
    });
  }

  // [[name, bytes], ...] of the kept pictures; none where the browser keeps nothing.
  function stored() {
    return transact("readonly", (store) => {
      const kept = [];
      store.openCursor().onsuccess = (e) => {
        const cursor = e.target.result;
        if (!cursor) return;
        kept.push([cursor.key, cursor.value]);
        cursor.continue();
      };
      return kept;
    }).catch(() => []);
  }

  // Whether a picture is kept, known without opening the database (which takes a new
  // visitor's browser a tenth of a second): the program's start waits for it only then.
  const keptMark = "hallway-pictures-kept";
  const mark = (kept) => {
    try {
      if (kept) localStorage.setItem(keptMark, "1");
      else localStorage.removeItem(keptMark);
    } catch (e) {
      // A browser that keeps nothing for the page: stored() finds nothing either.
    }
  };
  function anyKept() {
    try {
      return localStorage.getItem(keptMark) === "1";
    } catch (e) {
      return false;
    }
  }

  const keep = (name, bytes) =>
    transact("readwrite", (store) => store.put(bytes, name)).then(() => mark(true));
  const forget = () => transact("readwrite", (store) => store.clear()).then(() => mark(false));

  return {prepare, anyKept, stored, keep, forget};
})();
