; cases.scm: the GIMP suite's cases, run by one start of gimp-console-2.10 (gimp_suite.sh).
;
; Expects `suite`, the suite's work folder: pictures/ holds the pictures to filter, gimp/
; receives GIMP's results, and gimp-cases.log one line a case for gimp_suite.sh to check
; ("NAME: ok" or "NAME: FAILED ..."). Pictures are compared with button-host's by the script; here
; only what GIMP alone can tell is checked. The interactive cases come last: the script's
; dialog driver acts on their dialogs, and it takes the appearance of the first as the sign that
; every non-interactive run is over.

(define (path . parts) (apply string-append suite "/" parts))
(define log-port (open-output-file (path "gimp-cases.log")))
(define (note . words)
  (for-each (lambda (word) (display word log-port)) words)
  (newline log-port))

; #t when the procedure call in body succeeded, #f when GIMP reported an error.
(macro (succeeds? form)
  `(catch #f ,@(cdr form) #t))

(define (open-picture name)
  (let ((image (car (gimp-file-load RUN-NONINTERACTIVE (path "pictures/" name) name))))
    (gimp-image-undo-disable image)
    image))
(define (drawable-of image) (car (gimp-image-get-active-drawable image)))
; Saves the drawable alone, keeping the colours of clear pixels.
(define (save image drawable name)
  (file-png-save2 RUN-NONINTERACTIVE image drawable (path "gimp/" name) name 0 6 0 0 0 0 0 0 1))

; Filters a picture with the four values and saves the result under its own name.
(define (filter-picture picture result width height tone blur)
  (let* ((image (open-picture picture)) (drawable (drawable-of image)))
    (if (succeeds? (plug-in-button RUN-NONINTERACTIVE image drawable width height tone blur))
        (begin (save image drawable result) (note result ": ok"))
        (note result ": FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

; The menu path registered for plug-in-button, from the list of every plug-in's procedures.
(define (registration)
  (let* ((found (gimp-plugins-query ""))
         (menus (list-ref found 1))
         (names (list-ref found 11)))
    (let loop ((menus menus) (names names))
      (cond ((null? names) (note "menu: none"))
            ((string=? (car names) "plug-in-button") (note "menu: " (car menus)))
            (else (loop (cdr menus) (cdr names)))))))

; The settings' arguments as the procedure database records them: name and description.
(define (arguments)
  (let loop ((number 3))
    (if (< number 7)
        (let ((argument (gimp-procedural-db-proc-arg "plug-in-button" number)))
          (note "argument: " (cadr argument) ": " (caddr argument))
          (loop (+ number 1))))))

(define (pictures)
  (filter-picture "rgb.png" "rgb.png" 7 9 80 2)
  (filter-picture "rgba.png" "rgba.png" 12 12 50 1)
  (filter-picture "grey.png" "grey.png" 30 5 100 4)
  (filter-picture "greya.png" "greya.png" 3 15 65 0)
  (filter-picture "deep.png" "deep.png" 12 12 50 1)
  (filter-picture "deep.png" "deep-copy.png" 12 12 0 1))

; A rectangle selected on the background: the bevel frames the rectangle, nothing else changes.
(define (selection)
  (let* ((image (open-picture "rgb.png")) (drawable (drawable-of image)))
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 40 30 70 50)
    (if (succeeds? (plug-in-button RUN-NONINTERACTIVE image drawable 6 6 90 1))
        (begin (save image drawable "selection.png") (note "selection.png: ok"))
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
    (if (succeeds? (plug-in-button RUN-NONINTERACTIVE image layer 6 6 90 1))
        (begin (save image layer "offset.png") (note "offset.png: ok"))
        (note "offset.png: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

(define (indexed)
  (let ((image (open-picture "rgb.png")))
    (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 16 FALSE FALSE
                                "")
    (note "indexed: "
          (if (succeeds? (plug-in-button RUN-NONINTERACTIVE image (drawable-of image) 12 12 50 1))
              "FAILED: the filter ran on an indexed image"
              "ok"))
    (gimp-image-delete image)))

; Each set of values lies outside the dialog's bounds in one place.
(define (bad-arguments)
  (let* ((image (open-picture "rgb.png")) (drawable (drawable-of image)))
    (for-each
     (lambda (values)
       (note "bad arguments " values ": "
             (if (succeeds? (apply plug-in-button RUN-NONINTERACTIVE image drawable values))
                 "FAILED: accepted"
                 "ok")))
     '((0 12 50 1) (101 12 50 1) (12 0 50 1) (12 101 50 1)
       (12 12 -1 1) (12 12 101 1) (12 12 50 -1) (12 12 50 11)))
    (gimp-image-delete image)))

; Runs that take the saved settings: the arguments given are not used.
(define (run-mode)
  (let* ((image (open-picture "rgb.png")) (drawable (drawable-of image)))
    (note "run mode 7: "
          (if (succeeds? (plug-in-button 7 image drawable 12 12 50 1))
              "FAILED: accepted"
              "ok"))
    (gimp-image-delete image)))

(define (last-values)
  (let* ((image (open-picture "greya.png")) (drawable (drawable-of image)))
    (if (succeeds? (plug-in-button RUN-WITH-LAST-VALS image drawable 1 1 1 1))
        (begin (save image drawable "last.png") (note "last.png: ok"))
        (note "last.png: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

; The dialog, driven by gimp_suite.sh: first cancelled, then changed and confirmed, then
; with a rectangle selected, then a feathered ellipse, then on a large picture (changed, reset and
; confirmed).
(define (interactive)
  (let* ((image (open-picture "rgb.png")) (drawable (drawable-of image)))
    (catch #f (plug-in-button RUN-INTERACTIVE image drawable 1 1 1 1))
    (save image drawable "cancelled.png")
    (if (succeeds? (plug-in-button RUN-INTERACTIVE image drawable 1 1 1 1))
        (begin (save image drawable "dialog.png") (note "dialog.png: ok"))
        (note "dialog.png: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image))
  ; With a rectangle selected: the preview must show the bevel of the selected part.
  (let* ((image (open-picture "rgb.png")) (drawable (drawable-of image)))
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 12 9 110 84)
    (if (succeeds? (plug-in-button RUN-INTERACTIVE image drawable 1 1 1 1))
        (begin (save image drawable "dialog-selection.png") (note "dialog-selection.png: ok"))
        (note "dialog-selection.png: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image))
  ; A feathered ellipse: the preview must show what OK makes of the selection's bounds, soft edges
  ; included. The bounds (X Y W H) go to a file of their own, closed at once, which gimp_suite.sh's
  ; dialog driver reads while the dialog is open.
  (let* ((image (open-picture "rgb.png")) (drawable (drawable-of image)))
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
    (if (succeeds? (plug-in-button RUN-INTERACTIVE image drawable 1 1 1 1))
        (begin (save image drawable "dialog-feathered.png") (note "dialog-feathered.png: ok"))
        (note "dialog-feathered.png: FAILED: plug-in-button reported an error"))
    (gimp-image-delete image))
  ; A large plain grey picture, whose renders take long enough to be caught on screen.
  (let* ((image (car (gimp-image-new 4000 3000 RGB)))
         (layer (car (gimp-layer-new image 4000 3000 RGB-IMAGE "grey" 100 LAYER-MODE-NORMAL))))
    (gimp-image-undo-disable image)
    (gimp-image-insert-layer image layer 0 -1)
    (gimp-context-set-foreground '(128 128 128))
    (gimp-drawable-fill layer FILL-FOREGROUND)
    (note "grey dialog: "
          (if (succeeds? (plug-in-button RUN-INTERACTIVE image layer 1 1 1 1))
              "ok"
              "FAILED: plug-in-button reported an error"))
    (gimp-image-delete image)))

(registration)
(arguments)
(pictures)
(selection)
(offset-layer)
(indexed)
(bad-arguments)
(run-mode)
(last-values)
(interactive)
(close-output-port log-port)
