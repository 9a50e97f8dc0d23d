"use strict";
// The visitor's pictures: any picture the browser can decode becomes the uncompressed
// 24-bit bitmap the program reads, a bitmap goes in as it is (the program's own loader
// judges it), and each is kept in the browser's storage until the visitor puts the
// shipped pictures back.
const Pictures = (() => {
  // The program reads every picture again on every frame, so the size of one picture
  // sets the frame rate: with the frame limit off, in chromium drawing on the CPU
  // (SwiftShader), the walls at 1024 x 1024 still give 57 frames a second, at 2048 x 2048
  // 9. Beyond about a megapixel a visitor can no longer walk the hallway.
  const maxPixels = 1024 * 1024;
  // A bitmap of that many pixels at 32 bits, with room for its headers and colour table.
  const maxFileBytes = maxPixels * 4 + 65536;

  const megabytes = (bytes) => (bytes / 1e6).toFixed(bytes < 1e7 ? 1 : 0) + " MB";

  function refusal(name, width, height, bytes) {
    const size = width ? width + " x " + height + " pixels, " + megabytes(bytes) : megabytes(bytes);
    return new Error(name + " is not put on a wall: it is too large (" + size + "). The " +
      "hallway reads its pictures on every frame and stays fluid with pictures of up to a " +
      "megapixel (such as 1024 x 1024 or 1280 x 800) and " + megabytes(maxFileBytes) +
      ": make it smaller and choose it again.");
  }

  function tooLarge(width, height, bytes) {
    return width * height > maxPixels || bytes > maxFileBytes;
  }

  // The width and height a bitmap's header gives, or null when it gives none.
  function bitmapSize(head) {
    if (head.length < 26) return null;
    const view = new DataView(head.buffer, head.byteOffset, head.byteLength);
    if (view.getUint32(14, true) === 12) return [view.getUint16(18, true), view.getUint16(20, true)];
    return [Math.abs(view.getInt32(18, true)), Math.abs(view.getInt32(22, true))];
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

  // Transparent parts become white, as an image editor flattens a picture for a bitmap.
  function flatten(image) {
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d", {willReadFrequently: true});
    context.fillStyle = "#fff";
    context.fillRect(0, 0, image.width, image.height);
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, image.width, image.height).data;
  }

  // The bitmap the program is to read for the file; refuses, with the reason, a picture
  // the browser cannot decode or one too large to show.
  async function prepare(file) {
    const head = new Uint8Array(await file.slice(0, 26).arrayBuffer());
    if (head[0] === 0x42 && head[1] === 0x4d) {
      const size = bitmapSize(head) || [0, 0];
      if (tooLarge(size[0], size[1], file.size)) throw refusal(file.name, size[0], size[1], file.size);
      return new Uint8Array(await file.arrayBuffer());
    }
    let image;
    try {
      image = await createImageBitmap(file);
    } catch (e) {
      throw new Error(file.name + " is not put on a wall: this browser cannot read it as a picture.");
    }
    try {
      const bytes = 54 + ((image.width * 3 + 3) & ~3) * image.height;
      if (tooLarge(image.width, image.height, bytes))
        throw refusal(file.name, image.width, image.height, bytes);
      return encodeBitmap(image.width, image.height, flatten(image));
    } finally {
      image.close();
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

  return {prepare, anyKept, stored, keep, forget, encodeBitmap};
})();
