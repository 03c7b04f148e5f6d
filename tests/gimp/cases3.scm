; cases3.scm: the GIMP 3 suite's cases, run by one start of gimp-console-3.0 (gimp3_suite.sh).
;
; Expects `suite`, the suite's work folder: pictures/ holds the pictures to filter, gimp/
; receives GIMP's results, and gimp-cases.log one line a case for gimp3_suite.sh to check
; ("NAME: ok" or "NAME: FAILED ..."). Pictures are compared with button-host's by the script; here
; only what GIMP alone can tell is checked. The interactive cases come last: the script's dialog
; driver acts on their dialogs while the rest has run. GIMP 3's Script-Fu calls the plug-in with named
; arguments, and a layer is handed to it in a vector of the selected drawables.

(define (path . parts) (apply string-append suite "/" parts))
(define log-port (open-output-file (path "gimp-cases.log")))
(define (note . words)
  (for-each (lambda (word) (display word log-port)) words)
  (newline log-port))

; #t when the procedure call in body succeeded, #f when GIMP reported an error.
(macro (succeeds? form)
  `(catch #f ,@(cdr form) #t))

(define (open-picture name)
  (let ((image (car (gimp-file-load RUN-NONINTERACTIVE (path "pictures/" name)))))
    (gimp-image-undo-disable image)
    image))
(define (layers-of image) (car (gimp-image-get-layers image)))
(define (layer-of image) (vector-ref (layers-of image) 0))

; Saves the layer at index alone, at its own size and depth, keeping the colours of clear pixels:
; a copy of the image holding only that layer, its canvas cut to the layer.
(define (save-layer image index name)
  (let* ((copy (car (gimp-image-duplicate image))) (layers (layers-of copy)))
    (let loop ((i 0))
      (when (< i (vector-length layers))
        (unless (= i index) (gimp-image-remove-layer copy (vector-ref layers i)))
        (loop (+ i 1))))
    (gimp-image-resize-to-layers copy)
    (file-png-export #:run-mode RUN-NONINTERACTIVE #:image copy #:file (path "gimp/" name)
                     #:save-transparent TRUE)
    (gimp-image-delete copy)))

(define (button image drawables width height tone blur)
  (plug-in-button #:run-mode RUN-NONINTERACTIVE #:image image #:drawables drawables
                  #:width width #:height height #:tone tone #:blur blur))

; Filters a picture with the four values and saves the result under its own name.
(define (filter-picture picture result width height tone blur)
  (let ((image (open-picture picture)))
    (if (succeeds? (button image (layers-of image) width height tone blur))
        (begin (save-layer image 0 result) (note result ": ok"))
        (note result ": FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

(define (pictures)
  (filter-picture "rgb.png" "rgb.png" 7 9 80 2)
  (filter-picture "rgba.png" "rgba.png" 12 12 50 1)
  (filter-picture "grey.png" "grey.png" 30 5 100 4)
  (filter-picture "greya.png" "greya.png" 3 15 65 0)
  (filter-picture "deep.png" "deep.png" 12 12 50 1)
  (filter-picture "deep.png" "deep-copy.png" 12 12 0 1))

; A rectangle selected on the background: the bevel frames the rectangle, nothing else changes.
(define (selection)
  (let ((image (open-picture "rgb.png")))
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 40 30 70 50)
    (if (succeeds? (button image (layers-of image) 6 6 90 1))
        (begin (save-layer image 0 "selection.png") (note "selection.png: ok"))
        (note "selection.png: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

; A layer at an offset in a larger image, with a rectangle selected in the image's coordinates:
; in the layer's own coordinates it lies at 20, 15.
(define (offset-layer)
  (let* ((image (car (gimp-image-new 260 200 RGB)))
         (layer (car (gimp-file-load-layer RUN-NONINTERACTIVE image (path "pictures/rgb.png")))))
    (gimp-image-undo-disable image)
    (gimp-image-insert-layer image layer 0 -1)
    (gimp-layer-set-offsets layer 50 40)
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 70 55 90 60)
    (if (succeeds? (button image (vector layer) 6 6 90 1))
        (begin (save-layer image 0 "offset.png") (note "offset.png: ok"))
        (note "offset.png: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

; Two layers selected, the second a copy of the first: each is bevelled as a picture of its own.
(define (two-layers)
  (let* ((image (open-picture "rgba.png"))
         (first (layer-of image))
         (second (car (gimp-layer-copy first))))
    (gimp-image-insert-layer image second 0 0)
    (if (succeeds? (button image (vector first second) 12 12 50 1))
        (begin (save-layer image 0 "two-layers-0.png") (save-layer image 1 "two-layers-1.png")
               (note "two layers: ok"))
        (note "two layers: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

(define (indexed)
  (let ((image (open-picture "rgb.png")))
    (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 16 FALSE FALSE
                                "")
    (note "indexed: "
          (if (succeeds? (button image (layers-of image) 12 12 50 1))
              "FAILED: the filter ran on an indexed image"
              "ok"))
    (gimp-image-delete image)))

; Each set of values lies outside the declared bounds in one place.
(define (bad-arguments)
  (let ((image (open-picture "rgb.png")))
    (for-each
     (lambda (values)
       (note "bad arguments " values ": "
             (if (succeeds? (apply button image (layers-of image) values))
                 "FAILED: accepted"
                 "ok")))
     '((0 12 50 1) (101 12 50 1) (12 0 50 1) (12 101 50 1)
       (12 12 -1 1) (12 12 101 1) (12 12 50 -1) (12 12 50 11)))
    (gimp-image-delete image)))

; The dialog, driven by gimp3_suite.sh: changed and confirmed, the last values taken from it by a
; repeat, confirmed again as it opens, then opened over a selection and cancelled, then over a
; feathered ellipse and confirmed. A repeat's arguments are not used.
(define (run-and-save picture result mode . selection)
  (let ((image (open-picture picture)))
    (unless (null? selection)
      (apply gimp-image-select-rectangle image CHANNEL-OP-REPLACE selection))
    ; A cancelled dialog is no error to Script-Fu: the picture saved shows what happened.
    (note result (if (succeeds? (plug-in-button #:run-mode mode #:image image
                                                #:drawables (layers-of image)))
                     ": ok"
                     ": FAILED: plug-in-button reported an error"))
    (save-layer image 0 result)
    (gimp-image-delete image)))
; A feathered ellipse: the preview must show what OK makes of the selection's bounds, soft edges
; included. The bounds (X Y W H) go to a file of their own, closed at once, which gimp3_suite.sh's
; dialog driver reads while the dialog is open.
(define (feathered-dialog)
  (let ((image (open-picture "rgb.png")))
    (gimp-context-set-feather TRUE)
    (gimp-context-set-feather-radius 8 8)
    (gimp-image-select-ellipse image CHANNEL-OP-REPLACE 12 9 110 84)
    (gimp-context-set-feather FALSE)
    (let ((bounds (cdr (gimp-selection-bounds image)))
          (port (open-output-file (path "feathered-bounds"))))
      (display (string-append (number->string (car bounds)) " " (number->string (cadr bounds)) " "
                              (number->string (- (caddr bounds) (car bounds))) " "
                              (number->string (- (cadddr bounds) (cadr bounds))))
               port)
      (newline port)
      (close-output-port port))
    (note "dialog-feathered.png"
          (if (succeeds? (plug-in-button #:run-mode RUN-INTERACTIVE #:image image
                                         #:drawables (layers-of image)))
              ": ok"
              ": FAILED: plug-in-button reported an error"))
    (save-layer image 0 "dialog-feathered.png")
    (gimp-image-delete image)))
(define (interactive)
  (run-and-save "rgb.png" "dialog.png" RUN-INTERACTIVE)
  (run-and-save "greya.png" "last.png" RUN-WITH-LAST-VALS)
  (run-and-save "rgb.png" "dialog-again.png" RUN-INTERACTIVE)
  (run-and-save "rgb.png" "cancelled.png" RUN-INTERACTIVE 40 30 70 50)
  (feathered-dialog))


(pictures)
(selection)
(offset-layer)
(two-layers)
(indexed)
(bad-arguments)
(interactive)
(close-output-port log-port)
